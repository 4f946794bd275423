// The engine's extension inside its web processes. It makes the hub's calls of page functions, which the
// web engine's own way of running a script would make as the user's input. Pages of the hub name local
// files by drive path ("file://C:\..." reaches the engine as "file:///C:/..."); here such requests are
// mapped to the real files through the data root's drives, only inside the data root and the program
// folder, and refused otherwise. The token header never follows a redirect to another origin. Each input
// of the user tells the engine whether it went to a frame of another origin than the page's. No frame may
// navigate the page: in a world of the extension's own, each document of the page's origin sandboxes its
// frames without the tokens that would let them, and a document of the page's origin framed inside another
// origin (which could reach the page's own scripts) is stopped before its scripts run.
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "hub/webbridge/WBHelperWindows.h"
#include "hub/webbridge/WBPageMessages.h"

namespace {

std::string g_root, g_program, g_header;

std::string OriginOf(const char* uri) {
    GUri* u = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    if (!u) return {};
    std::string origin = std::string(g_uri_get_scheme(u)) + "://" + (g_uri_get_host(u) ? g_uri_get_host(u) : "") + ":" +
                         std::to_string(g_uri_get_port(u));
    g_uri_unref(u);
    return origin;
}

bool Inside(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// The path when it is a plain absolute one inside the two folders, else empty.
std::string CheckedPath(const std::string& path) {
    for (size_t at = 1; at <= path.size();) {
        size_t next = path.find('/', at);
        if (next == std::string::npos) next = path.size();
        const std::string part = path.substr(at, next - at);
        if (part == "." || part == "..") return {};
        at = next + 1;
    }
    if (!(Inside(path, g_root) || Inside(path, g_program))) return {};
    return path;
}

// The real file of a drive path ("C:/dir/file"): drive C is the data root's, Z the whole tree.
std::string RealPath(const std::string& drivePath) {
    const char drive = char(std::toupper(static_cast<unsigned char>(drivePath[0])));
    const std::string rest = drivePath.substr(2);
    return CheckedPath(drive == 'C' ? g_root + "/drive_c" + rest : drive == 'Z' ? rest : std::string());
}

gboolean OnSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse* redirected, gpointer) {
    const char* uri = webkit_uri_request_get_uri(request);
    if (!uri) return FALSE;
    if (redirected && !g_header.empty() && OriginOf(uri) != OriginOf(webkit_uri_response_get_uri(redirected)))
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request))
            soup_message_headers_remove(headers, g_header.c_str());
    if (std::strncmp(uri, "file:///", 8) != 0) return FALSE;
    // Every local file a page loads lies inside the two folders; others are refused.
    const std::string text = uri + 8;
    const size_t tailAt = text.find_first_of("?#");
    char* decoded = g_uri_unescape_string(text.substr(0, tailAt).c_str(), nullptr);
    if (!decoded) return TRUE;
    const std::string path = decoded;
    g_free(decoded);
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '/';
    const std::string real = drive ? RealPath(path) : CheckedPath("/" + path);
    if (real.empty()) return TRUE;
    if (!drive) return FALSE;
    char* escaped = g_uri_escape_string(real.c_str(), "/", FALSE);
    const std::string mapped = std::string("file://") + escaped + (tailAt == std::string::npos ? "" : text.substr(tailAt));
    g_free(escaped);
    webkit_uri_request_set_uri(request, mapped.c_str());
    return FALSE;
}

// Installed into every document before its own scripts: script errors, refused or failed loads and the
// page's console errors and warnings go to report(level, text), which hands them to the engine program.
constexpr const char* kReportScript = R"((function (tell) {
  var apply = Reflect.apply, wellFormed = String.prototype.toWellFormed;
  // A half of a surrogate pair would end the line where it stands.
  var report = function (level, line) { tell(level, apply(wellFormed, line, [])); };
  var text = function (v) { try { return String(v); } catch (e) { return '?'; } };
  window.addEventListener('error', function (e) {
    if (e instanceof ErrorEvent) report('error', (e.filename || '') + ':' + (e.lineno || 0) + ' ' + e.message);
    else if (e.target && e.target !== window) report('error', 'not loaded: ' + (e.target.src || e.target.href || e.target.tagName));
  }, true);
  window.addEventListener('unhandledrejection', function (e) { report('error', 'unhandled rejection: ' + text(e.reason)); });
  window.addEventListener('securitypolicyviolation', function (e) {
    report('error', 'refused by the page policy: ' + e.violatedDirective + ' ' + e.blockedURI);
  }, true);
  ['error', 'warn'].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      report(level === 'warn' ? 'warning' : 'error', Array.prototype.map.call(arguments, text).join(' '));
      return original.apply(console, arguments);
    };
  });
}))";

void Report(const char* level, const char* text, gpointer data) {
    auto* page = static_cast<WebKitWebPage*>(data);
    const std::string line = std::string(level ? level : "error") + " " + (text ? text : "");
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("console", g_variant_new_string(line.c_str())),
                                         nullptr, nullptr, nullptr);
}

// Also installed before a document's own scripts: every input of the user in the document says whether
// the document's origin is the top page's (a frame of another origin, or a sandboxed one, cannot read the
// top page's address). Its listeners are the first of the window's, which the document can neither
// remove nor pass by; events made by scripts are not the user's.
constexpr const char* kInputScript = R"((function (tell) {
  var self = window;
  var foreign = function () {
    if (self === self.top) return false;
    try { return typeof self.top.location.href !== 'string'; } catch (e) { return true; }
  };
  ['pointerdown', 'mousedown', 'mouseup', 'click', 'auxclick', 'dblclick', 'contextmenu', 'keydown', 'keyup',
   'touchstart', 'touchend'].forEach(function (kind) {
    self.addEventListener(kind, function (e) { if (e.isTrusted) tell(foreign()); }, true);
  });
}))";

// Also installed before a document's own scripts: every move through the history that the document asks
// for (back, forward, go) first tells the engine whether it is the page's own document during the user's
// input, and how many steps. A document that calls the web engine's own functions past it tells nothing,
// which the engine takes for a move nobody asked for. The top document tells each move inside it (which
// no navigation of the web engine's shows), before its own listeners hear of it.
constexpr const char* kHistoryScript = R"((function (tell, moved) {
  var self = window, apply = Reflect.apply, activation = navigator.userActivation;
  if (self === self.top) self.addEventListener('popstate', function () { moved(); }, true);
  var proto = self.History && self.History.prototype;
  if (!proto) return;
  var own = function () {
    if (!activation || !activation.isActive) return false;
    if (self === self.top) return true;
    try { return typeof self.top.location.href === 'string'; } catch (e) { return false; }
  };
  // go() is given the steps as told, converted once as the web engine converts them.
  var wrap = function (name, steps) {
    var original = proto[name];
    if (typeof original !== 'function') return;
    proto[name] = function () {
      var n = steps(arguments);
      tell(own(), n);
      return apply(original, this, name === 'go' ? [n] : []);
    };
  };
  wrap('back', function () { return -1; });
  wrap('forward', function () { return 1; });
  wrap('go', function (a) { return a[0] | 0; });
}))";

void History(gboolean own, gint32 steps, gpointer data) {
    auto* page = static_cast<WebKitWebPage*>(data);
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("history", g_variant_new("(bi)", own, steps)),
                                         nullptr, nullptr, nullptr);
}

void Moved(gpointer data) {
    auto* page = static_cast<WebKitWebPage*>(data);
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("moved", nullptr), nullptr, nullptr, nullptr);
}

void Input(gboolean foreign, gpointer data) {
    auto* page = static_cast<WebKitWebPage*>(data);
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("input", g_variant_new_boolean(foreign)),
                                         nullptr, nullptr, nullptr);
}

// Where a page keeps its main frame, which lives as long as the page: the hub's calls run in its
// document.
constexpr const char* kMainFrame = "quilvane-main-frame";

// Calls the script's function with the native functions it is given.
void Install(JSCContext* context, const char* script, JSCValue* native, JSCValue* second = nullptr) {
    JSCValue* install = jsc_context_evaluate(context, script, -1);
    if (install && jsc_value_is_function(install)) {
        JSCValue* done = second ? jsc_value_function_call(install, JSC_TYPE_VALUE, native, JSC_TYPE_VALUE, second, G_TYPE_NONE)
                                : jsc_value_function_call(install, JSC_TYPE_VALUE, native, G_TYPE_NONE);
        if (done) g_object_unref(done);
    }
    if (install) g_object_unref(install);
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    if (!context) return;
    if (webkit_frame_is_main_frame(frame) && g_object_get_data(G_OBJECT(page), kMainFrame) != frame)
        g_object_set_data_full(G_OBJECT(page), kMainFrame, g_object_ref(frame), g_object_unref);
    JSCValue* report = jsc_value_new_function(context, nullptr, G_CALLBACK(Report), page, nullptr, G_TYPE_NONE, 2,
                                              G_TYPE_STRING, G_TYPE_STRING);
    Install(context, kReportScript, report);
    g_object_unref(report);
    JSCValue* input = jsc_value_new_function(context, nullptr, G_CALLBACK(Input), page, nullptr, G_TYPE_NONE, 1,
                                             G_TYPE_BOOLEAN);
    Install(context, kInputScript, input);
    g_object_unref(input);
    JSCValue* history = jsc_value_new_function(context, nullptr, G_CALLBACK(History), page, nullptr, G_TYPE_NONE, 2,
                                               G_TYPE_BOOLEAN, G_TYPE_INT);
    JSCValue* moved = jsc_value_new_function(context, nullptr, G_CALLBACK(Moved), page, nullptr, G_TYPE_NONE, 0);
    Install(context, kHistoryScript, history, moved);
    g_object_unref(moved);
    g_object_unref(history);
    g_object_unref(context);
}

// Installed before a document's own scripts, in the extension's world, given the origin of the document
// that the page's main frame committed last (not the page's address, which already names a load that is
// pending or never commits) and whether the document is the main frame's, whose gate answers its own
// origin. A frame cannot navigate the top page once its sandbox lacks the top-navigation tokens, given
// before its document commits: a document whose chain is all of the page's origin gives one to each
// <iframe> as it arrives, or takes those tokens (and the popup ones, so that no frame chooses what opens
// in the system's browser) out of the one it has. <frame>, <object> and <embed> take no sandbox, nor does
// a frame in a shadow tree, which no document's observer sees: such a document says so (unguarded), and
// the engine refuses the page's calls until the next page.
constexpr const char* kFrameGateScript = R"((function (committed, main, tell) {
  var originOf = function (text) { try { return new URL(text).origin; } catch (e) { return 'null'; } };
  var own = originOf(typeof self.origin === 'string' ? self.origin : location.href);
  var ancestors = Array.prototype.map.call(location.ancestorOrigins || [], originOf);
  // The chain's last entry is the top document as the frame tree holds it now.
  var last = ancestors.length ? ancestors[ancestors.length - 1] : own;
  var top = main ? own : committed || last;
  // A chain that ends in another document than the committed one is one no rule here can judge.
  if (!main && last !== top) tell('unguarded', 'frame whose top document is not the one the page committed');
  var foreign = ancestors.some(function (o) { return o !== top; });
  if (!main && (own === top || own === last) && ancestors.some(function (o) { return o !== own; })) {
    window.stop();
    tell('stopped', location.href);
    return own;
  }
  // A frame of another origin right inside a document of the page's is one of that document's frames,
  // which the document has sandboxed, unless it is in a shadow tree, where no document sees its frames.
  if (!main && own !== top && !foreign) {
    var seen = false;
    for (var i = 0; i < parent.length && !seen; ++i) seen = parent[i] === window;
    if (!seen) tell('unguarded', 'frame in a shadow tree');
  }
  if (!main && (own !== top || foreign)) return own;
  var html = 'http://www.w3.org/1999/xhtml';
  var dropped = ['allow-top-navigation', 'allow-top-navigation-by-user-activation',
                 'allow-top-navigation-to-custom-protocols', 'allow-popups', 'allow-popups-to-escape-sandbox'];
  var given = 'allow-scripts allow-same-origin allow-forms allow-modals allow-pointer-lock allow-presentation' +
              ' allow-orientation-lock allow-downloads allow-storage-access-by-user-activation';
  var told = false;
  var guard = function (e) {
    if (e.namespaceURI !== html) return;
    if (e.localName === 'iframe') {
      var now = e.getAttribute('sandbox');
      var next = now === null ? given : now.split(/[\t\n\f\r ]+/).filter(function (t) {
        return t && dropped.indexOf(t.toLowerCase()) < 0;
      }).join(' ');
      if (now !== next) e.setAttribute('sandbox', next);
    } else if (!told && (e.localName === 'frame' || e.localName === 'object' || e.localName === 'embed')) {
      told = true;
      tell('unguarded', e.localName);
    }
  };
  var arrived = function (node) {
    if (node.nodeType !== 1) return;
    guard(node);
    Array.prototype.forEach.call(node.querySelectorAll('iframe, frame, object, embed'), guard);
  };
  new MutationObserver(function (records) {
    records.forEach(function (r) {
      if (r.type === 'attributes') guard(r.target);
      else Array.prototype.forEach.call(r.addedNodes, arrived);
    });
  }).observe(document, {childList: true, subtree: true, attributes: true, attributeFilter: ['sandbox']});
  return own;
}))";

// The world the frame gate runs in, which page scripts cannot reach.
WebKitScriptWorld* g_gateWorld = nullptr;

void Gate(const char* what, const char* detail, gpointer data) {
    auto* page = static_cast<WebKitWebPage*>(data);
    const std::string text = std::string(what ? what : "") + " " + (detail ? detail : "");
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("gate", g_variant_new_string(text.c_str())),
                                         nullptr, nullptr, nullptr);
}

// Where a page keeps the origin of its main frame's committed document.
constexpr const char* kCommittedOrigin = "quilvane-committed-origin";

void OnGateWorldCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    if (!context) return;
    const bool main = webkit_frame_is_main_frame(frame);
    // A main frame's window object is cleared only for the document it commits.
    if (main) g_object_set_data(G_OBJECT(page), kCommittedOrigin, nullptr);
    const auto* committed = static_cast<const char*>(g_object_get_data(G_OBJECT(page), kCommittedOrigin));
    JSCValue* install = jsc_context_evaluate(context, kFrameGateScript, -1);
    JSCValue* tell = jsc_value_new_function(context, nullptr, G_CALLBACK(Gate), page, nullptr, G_TYPE_NONE, 2,
                                            G_TYPE_STRING, G_TYPE_STRING);
    if (install && jsc_value_is_function(install)) {
        JSCValue* own = jsc_value_function_call(install, G_TYPE_STRING, committed ? committed : "", G_TYPE_BOOLEAN, main,
                                                JSC_TYPE_VALUE, tell, G_TYPE_NONE);
        if (main && own && jsc_value_is_string(own))
            g_object_set_data_full(G_OBJECT(page), kCommittedOrigin, jsc_value_to_string(own), g_free);
        if (own) g_object_unref(own);
    }
    g_object_unref(tell);
    if (install) g_object_unref(install);
    g_object_unref(context);
}

// ---- The hub's calls of page functions ----

constexpr const char* kTooLarge = "answer too large";

// The page's answer is measured inside the page before any of it is copied out: a list by its length
// (a sparse one is never walked), texts by their UTF-16 units, which bound their UTF-8 bytes from below.
// A half of a surrogate pair becomes U+FFFD: the text's copy out would end where it stands.
constexpr const char* kCallBody =
    "(async function (name, count, args, items, units, tooLarge) {\n"
    "const f = globalThis[name];\n"
    "if (typeof f !== 'function') return undefined;\n"
    "const a = [];\n"
    "for (let i = 0; i < count; ++i) a.push(args[String(i)]);\n"
    "const r = await f.apply(globalThis, a);\n"
    "if (r === undefined || r === null) return undefined;\n"
    "if (Array.isArray(r)) {\n"
    "  if (!(r.length <= items)) throw new RangeError(tooLarge);\n"
    "  const out = [];\n"
    "  let total = 0;\n"
    "  for (let i = 0; i < r.length; ++i) {\n"
    "    const v = r[i];\n"
    "    const t = v === undefined || v === null ? '' : String(v).toWellFormed();\n"
    "    total += t.length;\n"
    "    if (total > units) throw new RangeError(tooLarge);\n"
    "    out.push(t);\n"
    "  }\n"
    "  return out;\n"
    "}\n"
    "const t = String(r).toWellFormed();\n"
    "if (t.length > units) throw new RangeError(tooLarge);\n"
    "return t;\n"
    "})";

// Strings as they are, lists as quoted comma lists, anything else as its script text. The call body
// has already turned every answer into a string or a list of strings within the limits, unless the page
// changed what it is made of: none when a value cannot be read as text.
std::optional<std::string> ResultText(JSCValue* value) {
    using WebBridge::kAnswerBytes;
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return std::string();
    if (jsc_value_is_array(value)) {
        std::string out;
        JSCValue* length = jsc_value_object_get_property(value, "length");
        const int n = std::min(jsc_value_to_int32(length), WebBridge::kAnswerItems);
        g_object_unref(length);
        for (int i = 0; i < n && out.size() <= kAnswerBytes; ++i) {
            JSCValue* item = jsc_value_object_get_property_at_index(value, guint(i));
            char* text = jsc_value_is_undefined(item) || jsc_value_is_null(item) ? g_strdup("") : jsc_value_to_string(item);
            g_object_unref(item);
            if (!text) return std::nullopt;
            if (i) out += ',';
            out += '"';
            for (const char* c = text; *c; ++c) {
                if (*c == '"') out += '"';
                out += *c;
            }
            out += '"';
            g_free(text);
        }
        return out;
    }
    char* text = jsc_value_to_string(value);
    if (!text) return std::nullopt;
    std::string out = text;
    g_free(text);
    return out;
}

// A call waiting for the page function's promise: answered once, by whichever of its two handlers runs
// first, and let go by both.
struct PendingCall {
    WebKitUserMessage* message = nullptr;
    int holds = 2;
};

void DropCall(gpointer data) {
    auto* call = static_cast<PendingCall*>(data);
    if (--call->holds > 0) return;
    if (call->message) g_object_unref(call->message);
    delete call;
}

void Answer(PendingCall* call, bool answered, const std::string& text) {
    if (!call->message) return;
    webkit_user_message_send_reply(call->message,
                                   webkit_user_message_new(WebBridge::kPageCall, g_variant_new("(bs)", answered, text.c_str())));
    g_object_unref(call->message);
    call->message = nullptr;
}

// Within the limits, or empty with a line on stderr; an answer that cannot be read is none.
void OnCallDone(JSCValue* value, gpointer data) {
    std::optional<std::string> read = ResultText(value);
    if (!read) {
        fprintf(stderr, "engine: a page function's answer cannot be read as text and is no answer\n");
        Answer(static_cast<PendingCall*>(data), false, "");
        return;
    }
    std::string text = std::move(*read);
    if (text.size() > WebBridge::kAnswerBytes) {
        fprintf(stderr, "engine: a page function's answer of %zu bytes is over %zu and is given as empty\n", text.size(),
                WebBridge::kAnswerBytes);
        text.clear();
    }
    Answer(static_cast<PendingCall*>(data), true, text);
}

// A function that threw has no answer; one whose answer is over the limits answers empty.
void OnCallFailed(JSCValue* error, gpointer data) {
    char* text = error ? jsc_value_to_string(error) : nullptr;
    const bool tooLarge = text && std::strstr(text, kTooLarge);
    g_free(text);
    if (tooLarge) fprintf(stderr, "engine: a page function's answer is over the limits and is given as empty\n");
    Answer(static_cast<PendingCall*>(data), tooLarge, "");
}

// The texts of the call's body as a script object keyed as they came.
JSCValue* CallTexts(JSCContext* context, GVariant* texts) {
    JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
    GVariantIter iter;
    const char* key = nullptr;
    GVariant* value = nullptr;
    g_variant_iter_init(&iter, texts);
    while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
            JSCValue* text = jsc_value_new_string(context, g_variant_get_string(value, nullptr));
            jsc_value_object_set_property(object, key, text);
            g_object_unref(text);
        }
        g_variant_unref(value);
    }
    return object;
}

// The promise of the call's function, made in the page's main world with no input of the user's; null
// for a body not of the call's type or a page with no script context.
JSCValue* StartCall(JSCContext* context, GVariant* body) {
    const char* name = nullptr;
    gint32 count = 0;
    GVariant* texts = nullptr;
    if (!context || !body || !g_variant_is_of_type(body, G_VARIANT_TYPE_VARDICT) ||
        !g_variant_lookup(body, "name", "&s", &name) || !g_variant_lookup(body, "count", "i", &count) ||
        !(texts = g_variant_lookup_value(body, "args", G_VARIANT_TYPE_VARDICT)))
        return nullptr;
    JSCValue* promise = nullptr;
    JSCValue* run = jsc_context_evaluate(context, kCallBody, -1);
    if (run && jsc_value_is_function(run)) {
        JSCValue* args = CallTexts(context, texts);
        promise = jsc_value_function_call(run, G_TYPE_STRING, name, G_TYPE_INT, count, JSC_TYPE_VALUE, args, G_TYPE_INT,
                                          WebBridge::kAnswerItems, G_TYPE_INT, gint(WebBridge::kAnswerBytes), G_TYPE_STRING,
                                          kTooLarge, G_TYPE_NONE);
        g_object_unref(args);
    }
    if (run) g_object_unref(run);
    g_variant_unref(texts);
    return promise;
}

// The call's answer comes once its promise settles; a call that cannot start has none.
void CallPageFunction(WebKitWebPage* page, WebKitUserMessage* message) {
    auto* frame = static_cast<WebKitFrame*>(g_object_get_data(G_OBJECT(page), kMainFrame));
    JSCContext* context = frame ? webkit_frame_get_js_context(frame) : nullptr;
    auto* call = new PendingCall;
    call->message = WEBKIT_USER_MESSAGE(g_object_ref(message));
    // A page whose document has had no script context has no function to call either.
    if (!frame) {
        Answer(call, true, "");
        DropCall(call);
        DropCall(call);
        return;
    }
    if (context) jsc_context_clear_exception(context);
    JSCValue* promise = StartCall(context, webkit_user_message_get_parameters(message));
    if (promise && jsc_value_is_object(promise)) {
        JSCValue* done = jsc_value_new_function(context, nullptr, G_CALLBACK(OnCallDone), call, DropCall, G_TYPE_NONE, 1,
                                                JSC_TYPE_VALUE);
        JSCValue* failed = jsc_value_new_function(context, nullptr, G_CALLBACK(OnCallFailed), call, DropCall, G_TYPE_NONE,
                                                  1, JSC_TYPE_VALUE);
        JSCValue* chained =
            jsc_value_object_invoke_method(promise, "then", JSC_TYPE_VALUE, done, JSC_TYPE_VALUE, failed, G_TYPE_NONE);
        if (chained) g_object_unref(chained);
        g_object_unref(failed);
        g_object_unref(done);
    } else {
        call->holds = 1;
    }
    // A page that made the call throw before it could wait has no answer either.
    if (context && jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
        Answer(call, false, "");
    }
    if (!promise || !jsc_value_is_object(promise)) {
        Answer(call, false, "");
        DropCall(call);
    }
    if (promise) g_object_unref(promise);
    if (context) g_object_unref(context);
}

// The engine asks once its navigation needs every word sent before it: the answer goes the words' way,
// behind them. It also calls the page's functions.
gboolean OnEngineAsks(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    const char* name = webkit_user_message_get_name(message);
    if (name && std::strcmp(name, WebBridge::kPageCall) == 0) {
        CallPageFunction(page, message);
        return TRUE;
    }
    if (!name || std::strcmp(name, WebBridge::kWordsAsk) != 0) return FALSE;
    webkit_user_message_send_reply(message, webkit_user_message_new(WebBridge::kWordsAsk, nullptr));
    return TRUE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
    g_signal_connect(page, "user-message-received", G_CALLBACK(OnEngineAsks), nullptr);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
    const char *root = "", *program = "", *header = "";
    if (data && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE("(sss)")))
        g_variant_get(const_cast<GVariant*>(data), "(&s&s&s)", &root, &program, &header);
    g_root = root;
    g_program = program;
    g_header = header;
    // A web process's helper window on the display is as nameless as the engine's.
    WebBridge::UnnameHelperWindows();
    g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared),
                     nullptr);
    // Lives as long as the web process.
    g_gateWorld = webkit_script_world_new_with_name("quilvane-gate");
    g_signal_connect(g_gateWorld, "window-object-cleared", G_CALLBACK(OnGateWorldCleared), nullptr);
}
