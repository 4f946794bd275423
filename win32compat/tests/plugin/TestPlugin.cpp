// A run-time library for the module tests: its state starts afresh each time it is really loaded.
extern "C" {

static int gCalls = 0;

__attribute__((visibility("default"))) int QvPluginBump() { return ++gCalls; }

__attribute__((visibility("default"))) int QvPluginAdd(int a, int b) { return a + b; }

}

// An export whose name is not ASCII: callers look it up by its UTF-8 bytes.
extern "C" __attribute__((visibility("default"))) int QvPluginAccented() __asm__("QvPlugin\xC3\xA9t\xC3\xA9");
extern "C" int QvPluginAccented() { return 7; }
