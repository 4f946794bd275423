// A run-time library for the module tests: its state starts afresh each time it is really loaded.
extern "C" {

static int gCalls = 0;

__attribute__((visibility("default"))) int QvPluginBump() { return ++gCalls; }

__attribute__((visibility("default"))) int QvPluginAdd(int a, int b) { return a + b; }

}
