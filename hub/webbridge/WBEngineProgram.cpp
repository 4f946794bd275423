// The engine program: GTK 3 and the web engine on its main thread, one offscreen web view per board of
// the bridge library at the other end of its socket (descriptor 3). It never waits for the library:
// navigation decisions are held until the hub's answer arrives, and every command is served meanwhile.
// It ends when its socket closes or its parent dies.
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hub/webbridge/WBChannel.h"
#include "hub/webbridge/WBHelperWindows.h"
#include "hub/webbridge/WBLeakList.h"
#include "hub/webbridge/WBPageMessages.h"
#include "win32compat/kernel/ThreadCheckList.h"

namespace {

using namespace WebBridge;

constexpr int kSocket = 3;
// The header of "jump" that carries the signed-in user's token.
constexpr const char* kTokenHeader = "X-QUIL-AUTH-TOKEN";

struct View;

struct Held {
    uint32_t board = 0;
    WebKitPolicyDecision* decision = nullptr;
    std::string uri;
    bool newWindow = false;
    // The user started it in the page itself, or the hub ordered it: a refused address may go to the
    // system's browser. Otherwise ("willLoad") it is a frame's or a script's load, only cancelled.
    bool userStarted = false;
};

struct Engine {
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::map<uint32_t, View*> views;
    std::map<uint32_t, Held> held;
    uint32_t nextSerial = 1;
    bool sandbox = true;
    std::string programFolder, dataRoot, caFile, agent;
    std::set<std::string> allowedCertificates;  // host + certificate, allowed once each
    // A web view made at start, so that the web process runs before the first board arrives: the
    // first boards' views are related to it, until one of them has committed its first page.
    WebKitWebView* seed = nullptr;
};

Engine E;

struct View {
    uint32_t board = 0;
    GtkWidget* window = nullptr;
    WebKitWebView* web = nullptr;
    int width = 1, height = 1;
    void* pixels = nullptr;
    size_t bytes = 0;
    guint frameIdle = 0;
    std::string committed;
    // The token header goes only to the origin of the address it was given for.
    std::string tokenOrigin, tokenName, tokenValue;
    std::string jumpUri;
    // The hub's jump has not been decided yet.
    bool jumpOpen = false;
    int canBack = -1, canForward = -1;
    // A load that failed before its page was committed still ends with "finished": only a committed
    // page completes.
    bool committedLoad = false;
    // The view was made in the seed's web process.
    bool seeded = false;
    // The user's last input went to a frame of another origin than the page's.
    bool foreignInput = false;
    // The page holds a frame, object or embed that no sandbox keeps from navigating it: its calls are
    // refused until the next page.
    bool unguarded = false;
    // A load was asked of the view: the web engine has started its web process.
    bool loadAsked = false;
    // The address of the history entry that the hub's goback or goforward, or the page's own document
    // during the user's input, asked for: the next move of the page through the history may go there.
    // The hub's ask is not replaced by the page's.
    std::string historyTarget;
    bool historyFromHub = false;
    // Moves through the history waiting for the page's words before their decision.
    int movesDeciding = 0;
    // Asks to judge a move inside the document, the last one numbered.
    uint64_t moveAsks = 0;
    // The history entry the page was last seen at: a move inside the page's document that nobody asked
    // for goes back to it.
    WebKitBackForwardListItem* settled = nullptr;
    // The entry a move was last taken back from (only compared): the page tells of a move inside its
    // document and its address changes, and the move is taken back once.
    WebKitBackForwardListItem* takenBack = nullptr;
    // The board whose web process this one joins once that board's first load is asked, and the jump
    // this one was sent meanwhile.
    uint32_t relateTo = 0;
    std::string waitingJump;
};

// What the trace shows of a message's text: the value of the header a jump gives (the user's token) is
// left out.
std::string TracedText(const Message& m) {
    if (m.kind != Kind::Command || m.text.rfind("jump ", 0) != 0) return m.text;
    const std::vector<std::string> words = SplitCommand(m.text);
    if (words.size() < 3) return m.text;
    const size_t colon = words[2].find(':');
    std::string out = "jump " + Quote(words[1]) + " " + words[2].substr(0, colon);
    if (colon != std::string::npos) out += words[2].substr(colon + 1) == "none" ? ":none" : ":<hidden>";
    for (size_t i = 3; i < words.size(); ++i) out += " " + words[i];
    return out;
}

// Traces the link when QV_WEBENGINE_TRACE is set.
void Trace(const char* what, const Message& m) {
    static const bool on = std::getenv("QV_WEBENGINE_TRACE") != nullptr;
    if (on) fprintf(stderr, "engine %s kind=%u board=%u serial=%u a=%d b=%d %s\n", what, unsigned(m.kind), m.board,
                    m.serial, m.a, m.b, TracedText(m).substr(0, 200).c_str());
}

void Post(Message m) {
    Trace("sends", m);
    if (!Send(kSocket, m)) gtk_main_quit();
}

void Notify(View* v, const std::string& line, uint32_t serial = 0) {
    Post(Message{Kind::Notify, v->board, serial, 0, 0, 0, 0, 0, line, -1});
}

void Reply(uint32_t serial, const std::string& text) {
    if (serial) Post(Message{Kind::Reply, 0, serial, 0, 0, 0, 0, 0, text, -1});
}

std::string OriginOf(const std::string& uri) {
    GUri* u = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!u) return {};
    std::string origin = std::string(g_uri_get_scheme(u)) + "://" + (g_uri_get_host(u) ? g_uri_get_host(u) : "") + ":" +
                         std::to_string(g_uri_get_port(u));
    g_uri_unref(u);
    return origin;
}

// The engine takes only a well-formed agent header (products and comments): the hub's identity text,
// whose slashes and spaces make no product, travels as a comment after the engine's own products.
std::string PageAgent(const std::string& identity) {
    std::string comment;
    for (unsigned char c : identity)
        if (c >= 0x20 && c < 0x7F && c != '(' && c != ')' && c != '\\') comment += char(c);
    WebKitSettings* fresh = webkit_settings_new();
    std::string agent = webkit_settings_get_user_agent(fresh);
    g_object_unref(fresh);
    if (!comment.empty()) agent += " (" + comment + ")";
    return agent;
}

// ---- Pixels ----

void MapPixels(View* v, int fd, int width, int height) {
    if (v->pixels) munmap(v->pixels, v->bytes);
    v->pixels = nullptr;
    v->width = width;
    v->height = height;
    v->bytes = size_t(width) * size_t(height) * 4;
    if (fd >= 0) {
        void* p = mmap(nullptr, v->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        v->pixels = p == MAP_FAILED ? nullptr : p;
        close(fd);
    }
}

// The picture given into the board's pixels, over white, and the board told.
void ShowFrame(View* v, cairo_surface_t* shown) {
    cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(v->pixels),
                                                                  CAIRO_FORMAT_ARGB32, v->width, v->height, v->width * 4);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, shown, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    Post(Message{Kind::Frame, v->board, 0, v->width, v->height, 0, 0, 0, {}, -1});
}

gboolean CopyFrame(gpointer data) {
    View* v = static_cast<View*>(data);
    v->frameIdle = 0;
    if (!v->pixels) return G_SOURCE_REMOVE;
    cairo_surface_t* shown = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(v->window));
    if (shown) ShowFrame(v, shown);
    return G_SOURCE_REMOVE;
}

// "freshframe": the page as its web process draws it now, in the board's pixels before the answer, so
// that a test looks at what the page shows after everything it was sent. Answered "drawn".
struct FreshFrame {
    uint32_t board, serial;
};

void OnSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
    auto* ask = static_cast<FreshFrame*>(data);
    cairo_surface_t* shot = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    const auto view = E.views.find(ask->board);
    const bool drawn = shot && view != E.views.end() && view->second->pixels;
    if (drawn) ShowFrame(view->second, shot);
    if (shot) cairo_surface_destroy(shot);
    Reply(ask->serial, drawn ? "drawn" : "");
    delete ask;
}

void ScheduleFrame(View* v) {
    if (!v->frameIdle) v->frameIdle = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, CopyFrame, v, nullptr);
}

gboolean OnDamage(GtkWidget*, GdkEvent*, gpointer data) {
    ScheduleFrame(static_cast<View*>(data));
    return FALSE;
}

void DropSeed();

// ---- Navigation ----

void LoadWithToken(View* v, const std::string& uri, bool withToken) {
    WebKitURIRequest* request = webkit_uri_request_new(uri.c_str());
    if (withToken && !v->tokenName.empty()) {
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request))
            soup_message_headers_append(headers, v->tokenName.c_str(), v->tokenValue.c_str());
    }
    v->loadAsked = true;
    webkit_web_view_load_request(v->web, request);
    g_object_unref(request);
}

// A window opens only from an input of the user in the page itself: not from a frame of another origin,
// which may not take the board from its page. The page's console says so.
bool RefusedWindow(View* v, const std::string& uri) {
    if (!v->foreignInput) return false;
    Notify(v, "consoleMessage warning a new window from a frame of another origin was refused: " + uri);
    return true;
}

bool IsPageCall(const std::string& uri) { return g_ascii_strncasecmp(uri.c_str(), "callzel:", 8) == 0; }

// A page call counts only when the page's own document made it. The web engine does not say which frame
// started a navigation of the page; the page extension keeps every frame from navigating the page, and
// what it cannot keep is refused here, with a line in the page's console: a call that comes as a redirect
// (of a link, an ad's click-through, an http address on the path), as a new window (the page's own calls
// navigate the page), or while the page holds a frame that no sandbox holds back.
bool RefusedCall(View* v, const std::string& uri, bool redirect, bool newWindow) {
    if (!IsPageCall(uri)) return false;
    const char* why = redirect    ? "it came as a redirect"
                      : newWindow ? "it came as a new window"
                      : v->unguarded ? "the page holds a frame, object or embed that may navigate it"
                                     : nullptr;
    if (!why) return false;
    Notify(v, std::string("consoleMessage warning a page call the page did not make was refused (") + why + "): " + uri);
    return true;
}

// Tests make the page extension's words arrive late, each in its order, as a loaded machine may bring
// them after the navigation they tell of: QV_WEBENGINE_LATE_PAGE_WORDS, in milliseconds.
int LatePageWordsMs() {
    static const int ms = [] {
        const char* text = std::getenv("QV_WEBENGINE_LATE_PAGE_WORDS");
        return text ? std::max(0, std::atoi(text)) : 0;
    }();
    return ms;
}

struct LateWord {
    gint64 due = 0;
    uint32_t board = 0;
    std::function<void(View*)> take;
};
std::deque<LateWord> gLateWords;

// The board's view, null once it is gone.
View* BoardView(uint32_t board) {
    auto it = E.views.find(board);
    return it == E.views.end() ? nullptr : it->second;
}

gboolean TakeLateWords(gpointer) {
    while (!gLateWords.empty() && gLateWords.front().due <= g_get_monotonic_time()) {
        LateWord word = std::move(gLateWords.front());
        gLateWords.pop_front();
        word.take(BoardView(word.board));
    }
    if (gLateWords.empty()) return G_SOURCE_REMOVE;
    const gint64 wait = (gLateWords.front().due - g_get_monotonic_time()) / 1000;
    g_timeout_add(guint(std::max<gint64>(wait, 1)), TakeLateWords, nullptr);
    return G_SOURCE_REMOVE;
}

// What came from the page extension is taken in the order it came; take is given the board's view, or
// null once the board is gone.
void WhenWordArrives(uint32_t board, std::function<void(View*)> take) {
    const int lateMs = LatePageWordsMs();
    if (lateMs == 0) {
        take(BoardView(board));
        return;
    }
    const bool idle = gLateWords.empty();
    gLateWords.push_back({g_get_monotonic_time() + gint64(lateMs) * 1000, board, std::move(take)});
    if (idle) g_timeout_add(guint(lateMs), TakeLateWords, nullptr);
}

// How long the page extension may take to answer the ask: a web process that lets it pass (hung in a
// script, or stopped) is taken as one that will tell nothing more. Tests set it shorter:
// QV_WEBENGINE_WORDS_LIMIT_MS, in milliseconds.
constexpr int kWordsAskLimitMs = 10000;

int WordsAskLimitMs() {
    static const int ms = [] {
        const char* text = std::getenv("QV_WEBENGINE_WORDS_LIMIT_MS");
        const int set = text ? std::atoi(text) : 0;
        return set > 0 ? set : kWordsAskLimitMs;
    }();
    return ms;
}

// One ask, ended by its answer or by its limit, whichever comes first; the web engine gives no answer
// at all for a page that never replies, cancelled or not. Held by its limit and by its answer, each
// letting go once, both on the loop's thread.
struct WordsAsk {
    uint32_t board = 0;
    std::function<void(View*, bool)> then;
    guint limit = 0;
    int holds = 1;
};

WordsAsk* HoldAsk(WordsAsk* ask) {
    ++ask->holds;
    return ask;
}

void DropAsk(gpointer data) {
    auto* ask = static_cast<WordsAsk*>(data);
    if (--ask->holds == 0) delete ask;
}

gboolean OnWordsLimit(gpointer data) {
    auto* ask = static_cast<WordsAsk*>(data);
    ask->limit = 0;
    if (auto then = std::move(ask->then)) {
        ask->then = nullptr;
        WhenWordArrives(ask->board, [then = std::move(then)](View* now) { then(now, false); });
    }
    return G_SOURCE_REMOVE;
}

// Given the answer's hold, which its delivery lets go.
void OnWordsTold(GObject* source, GAsyncResult* result, gpointer data) {
    auto* ask = static_cast<WordsAsk*>(data);
    GError* error = nullptr;
    WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // A web process that ended or a page that did not answer has not told all it sent.
    const bool told = reply && !error;
    if (reply) g_object_unref(reply);
    if (error) g_error_free(error);
    // The answer comes after the words sent before it, late with them where tests make them late: the
    // limit may then pass first, as it does for a page that answers too late.
    WhenWordArrives(ask->board, [ask, told](View* now) {
        if (ask->limit) g_source_remove(ask->limit);
        ask->limit = 0;
        if (auto then = std::move(ask->then)) {
            ask->then = nullptr;
            then(now, told);
        }
        DropAsk(ask);
    });
}

// The page extension's words (where the user's input went, which document asked to move through the
// history) come on another way than the web engine's navigations, and may come after the navigation
// they tell of. The extension answers this ask after every word it sent before it, so then runs once
// each word sent before the navigation has been taken: with the board's view, or null once it is gone,
// and told false when the page did not answer within the limit or its web process ended.
void AfterPageWords(View* v, std::function<void(View*, bool)> then) {
    auto* ask = new WordsAsk;
    ask->board = v->board;
    ask->then = std::move(then);
    ask->limit = g_timeout_add_full(G_PRIORITY_DEFAULT, guint(WordsAskLimitMs()), OnWordsLimit, HoldAsk(ask), DropAsk);
    webkit_web_view_send_message_to_page(v->web, webkit_user_message_new(kWordsAsk, nullptr), nullptr, OnWordsTold,
                                         ask);
}

void ForgetHistoryAsk(View* v) {
    v->historyTarget.clear();
    v->historyFromHub = false;
}

// The history entry steps away from the page's, or null. A move that waits for its decision has already
// made its entry the current one, and a page's word comes after the move it asked for: both count from
// where the page was last seen. Otherwise the page is at the current entry.
WebKitBackForwardListItem* HistoryItem(View* v, int steps, bool fromSettled) {
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(v->web);
    int at = 0;
    const bool fromPage = fromSettled || v->movesDeciding > 0;
    if (fromPage && v->settled && webkit_back_forward_list_get_current_item(list) != v->settled) {
        const int length = int(webkit_back_forward_list_get_length(list));
        bool found = false;
        for (int i = -length; i <= length && !found; ++i)
            if (webkit_back_forward_list_get_nth_item(list, i) == v->settled) {
                at = i;
                found = true;
            }
    }
    return webkit_back_forward_list_get_nth_item(list, at + steps);
}

// An entry's address; empty for none.
std::string EntryAddress(WebKitBackForwardListItem* item) {
    const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
    return uri ? uri : "";
}

bool AtAddress(WebKitBackForwardListItem* item, const std::string& uri) {
    const char* at = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
    const char* original = item ? webkit_back_forward_list_item_get_original_uri(item) : nullptr;
    return (at && uri == at) || (original && uri == original);
}

// Whether an entry of the page's history, the current one included, is at the address: a move of the
// page goes to one, while the frames of a page that a move brings back load at their own addresses.
bool IsHistoryEntry(View* v, const std::string& uri) {
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(v->web);
    bool found = AtAddress(webkit_back_forward_list_get_current_item(list), uri);
    for (GList* items : {webkit_back_forward_list_get_back_list(list), webkit_back_forward_list_get_forward_list(list)}) {
        for (GList* i = items; i && !found; i = i->next) found = AtAddress(WEBKIT_BACK_FORWARD_LIST_ITEM(i->data), uri);
        g_list_free(items);
    }
    return found;
}

// A frame, an ad's included, may walk the page through the history, and the web engine says neither
// which frame did nor whether the user's input led to it. Only the hub's goback and goforward, or a move
// that the page's own document asked for during the user's input (the page extension tells), move the
// page, and only to the entry asked for: any other move to an entry is refused, and the page's console
// says so.
bool RefusedHistory(View* v, const std::string& uri) {
    if (!v->historyTarget.empty() && uri == v->historyTarget) {
        ForgetHistoryAsk(v);
        return false;
    }
    if (!IsHistoryEntry(v, uri)) return false;
    Notify(v, "consoleMessage warning a move through the page's history that the hub did not order was refused: " + uri);
    return true;
}

void SettleAt(View* v, WebKitBackForwardListItem* item) {
    if (item) g_object_ref(item);
    if (v->settled) g_object_unref(v->settled);
    v->settled = item;
    v->takenBack = nullptr;
}

// The page's document moved to another of its entries (its popstate, or its address changed with no
// load): no navigation of the web engine's showed it. The same rule holds: a move that was not asked for
// is taken back, and the console says so.
void OnMovedInside(View* v) {
    WebKitBackForwardListItem* at = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(v->web));
    if (!at || !v->settled || at == v->settled) {
        v->takenBack = nullptr;
        return;
    }
    if (at == v->takenBack) return;
    const char* uri = webkit_back_forward_list_item_get_uri(at);
    if (!v->historyTarget.empty() && uri && v->historyTarget == uri) {
        ForgetHistoryAsk(v);
        SettleAt(v, at);
        return;
    }
    Notify(v, std::string("consoleMessage warning a move through the page's history that the hub did not order was refused: ") +
                  (uri ? uri : ""));
    v->takenBack = at;
    webkit_web_view_go_to_back_forward_list_item(v->web, v->settled);
}

// A move seen now is judged once the page's words sent before it have come: the word that asked for it
// may come after the move, and a word may tell of an older move than the one the history shows. Only
// the last ask judges: its answer comes after every word sent before any move seen so far.
void JudgeMoveInside(View* v) {
    const uint64_t ask = ++v->moveAsks;
    // Without the page's words the move is judged by those that came: one nobody asked for is undone.
    AfterPageWords(v, [ask](View* now, bool) {
        if (now && ask == now->moveAsks) OnMovedInside(now);
    });
}

// A document written anew has lost the listener that tells of its moves; its address still shows them.
void OnUriChanged(WebKitWebView* web, GParamSpec*, gpointer data) {
    if (!webkit_web_view_is_loading(web)) JudgeMoveInside(static_cast<View*>(data));
}

// The hub decides where a navigation goes: until its answer the navigation waits.
void Hold(View* v, const Held& h) {
    const uint32_t serial = E.nextSerial++;
    E.held[serial] = h;
    Notify(v, (h.userStarted ? "willNavigate " : "willLoad ") + h.uri, serial);
}

// A navigation that passed the checks needing no word of the page's, and what of its action the rest need.
// A navigation to judge, and what of its action the judgement needs.
struct Asked {
    Held h;
    bool backForward = false;
    bool gesture = false;
    bool redirect = false;
    // The hub's own jump, or a page call: the page's, whatever started it, once it passes.
    bool own = false;
};

// The hub's own jump is the page's, once.
bool IsHubJump(View* v, WebKitNavigationAction* action, const std::string& uri) {
    if (!v->jumpOpen || uri != v->jumpUri || webkit_navigation_action_is_redirect(action)) return false;
    v->jumpOpen = false;
    return true;
}

Asked AskedOf(View* v, WebKitNavigationAction* action, Held h, bool backForward) {
    Asked a;
    a.backForward = backForward;
    a.gesture = webkit_navigation_action_is_user_gesture(action);
    a.redirect = webkit_navigation_action_is_redirect(action);
    a.own = IsPageCall(h.uri) || IsHubJump(v, action, h.uri);
    a.h = std::move(h);
    return a;
}

// Whether the page's words decide the navigation: a page call (refused while the page holds a frame
// that no sandbox holds back), a new window, one that the user's input started (the page's only when the
// input went to the page's own frames, not a script's alone, not a frame of another origin's), or a move
// to an entry of the history that nobody has asked for yet.
bool NeedsPageWords(View* v, const Asked& a) {
    if (IsPageCall(a.h.uri) || a.h.newWindow) return true;
    if (a.own) return false;
    if (a.gesture) return true;
    // Where the page was last seen is no move: the web engine goes back there after a refused one.
    return a.backForward && a.h.uri != v->historyTarget && !AtAddress(v->settled, a.h.uri) &&
           IsHistoryEntry(v, a.h.uri);
}

void Refuse(Held& h) {
    if (!h.decision) return;
    webkit_policy_decision_ignore(h.decision);
    g_object_unref(h.decision);
    h.decision = nullptr;
}

void Judge(View* v, Asked a) {
    if (!v || (a.h.newWindow && RefusedWindow(v, a.h.uri)) || RefusedCall(v, a.h.uri, a.redirect, a.h.newWindow) ||
        (a.backForward && RefusedHistory(v, a.h.uri))) {
        Refuse(a.h);
        return;
    }
    a.h.userStarted = a.own || (a.gesture && !v->foreignInput);
    Hold(v, a.h);
}

void JudgeAfterPageWords(View* v, Asked a) {
    if (!NeedsPageWords(v, a)) {
        Judge(v, std::move(a));
        return;
    }
    if (a.backForward) ++v->movesDeciding;
    AfterPageWords(v, [a = std::move(a)](View* now, bool told) mutable {
        if (now && a.backForward) --now->movesDeciding;
        // Words that could not be had decide nothing: the navigation is refused.
        if (now && !told) {
            Notify(now, "consoleMessage warning a navigation was refused: the page did not tell who started it: " + a.h.uri);
            Refuse(a.h);
            return;
        }
        Judge(now, std::move(a));
    });
}

gboolean OnDecide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    View* v = static_cast<View*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    Held h;
    h.board = v->board;
    h.uri = webkit_uri_request_get_uri(request);
    h.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    h.decision = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    const bool backForward =
        !h.newWindow && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD;
    JudgeAfterPageWords(v, AskedOf(v, action, std::move(h), backForward));
    return TRUE;
}

// A page's window.open, after an input of the user (the web engine opens none for scripts alone), is a
// link that opens a window: the hub is asked, and the page opens in the board. The page gets no window.
GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    View* v = static_cast<View*>(data);
    Held h;
    h.board = v->board;
    h.uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    h.newWindow = true;
    JudgeAfterPageWords(v, AskedOf(v, action, std::move(h), false));
    return nullptr;
}

void Settle(uint32_t serial, const std::string& answer) {
    auto it = E.held.find(serial);
    if (it == E.held.end()) return;
    Held h = it->second;
    E.held.erase(it);
    auto view = E.views.find(h.board);
    // A window.open holds no decision of the web engine.
    if (answer == "cancel" || view == E.views.end()) {
        if (h.decision) webkit_policy_decision_ignore(h.decision);
    } else if (h.newWindow) {
        // No second window: the page opens in the board.
        if (h.decision) webkit_policy_decision_ignore(h.decision);
        webkit_web_view_load_uri(view->second->web, h.uri.c_str());
    } else {
        webkit_policy_decision_use(h.decision);
    }
    if (h.decision) g_object_unref(h.decision);
}

void OnLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
    View* v = static_cast<View*>(data);
    const char* uri = webkit_web_view_get_uri(web);
    if (event == WEBKIT_LOAD_STARTED) v->committedLoad = false;
    if (event == WEBKIT_LOAD_COMMITTED) {
        ForgetHistoryAsk(v);
        SettleAt(v, webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(web)));
        v->committed = uri ? uri : "";
        v->committedLoad = true;
        v->foreignInput = false;
        v->unguarded = false;
        if (v->seeded) DropSeed();
    }
    if (event == WEBKIT_LOAD_FINISHED) {
        if (!v->committedLoad) return;
        v->committedLoad = false;
        Notify(v, std::string("didComplete ") + (uri ? uri : ""));
        ScheduleFrame(v);
    }
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    View* v = static_cast<View*>(data);
    // Navigations the hub cancelled, or replaced by another, are not failures.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return TRUE;
    Notify(v, std::string("errorNavigate ") + (uri ? uri : ""));
    return TRUE;
}

// A certificate error is let through only when the chain verifies against the extra CA file.
gboolean OnTlsError(WebKitWebView*, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer data) {
    View* v = static_cast<View*>(data);
    bool allowed = false;
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    std::string host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
    const int port = parsed ? g_uri_get_port(parsed) : -1;
    if (parsed) g_uri_unref(parsed);
    if (!E.caFile.empty() && !host.empty()) {
        GError* error = nullptr;
        GTlsDatabase* database = g_tls_file_database_new(E.caFile.c_str(), &error);
        if (database) {
            GSocketConnectable* identity = g_network_address_new(host.c_str(), guint16(port > 0 ? port : 443));
            const GTlsCertificateFlags flags =
                g_tls_database_verify_chain(database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity,
                                            nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
            allowed = flags == 0 && !error;
            g_object_unref(identity);
            g_object_unref(database);
        }
        if (error) g_error_free(error);
    }
    GByteArray* der = nullptr;
    g_object_get(certificate, "certificate", &der, nullptr);
    std::string key = host + "\n" + (der ? std::string(reinterpret_cast<char*>(der->data), der->len) : std::string());
    if (der) g_byte_array_unref(der);
    if (allowed && E.allowedCertificates.insert(key).second) {
        webkit_web_context_allow_tls_certificate_for_host(E.context, certificate, host.c_str());
        const bool withToken = v->jumpUri == uri && !v->tokenOrigin.empty();
        v->jumpOpen = v->jumpUri == uri;
        LoadWithToken(v, uri, withToken);
        return TRUE;
    }
    Notify(v, std::string("errorNavigate ") + uri);
    return TRUE;
}

// What the frame gate did: a document stopped, or a frame it cannot sandbox ("<what> <detail>").
void OnGate(View* v, const std::string& text) {
    const size_t space = text.find(' ');
    const std::string what = text.substr(0, space), detail = space == std::string::npos ? "" : text.substr(space + 1);
    if (what == "stopped") {
        Notify(v, "consoleMessage warning a document of the page's origin inside a frame of another origin was stopped: " +
                      detail);
    } else if (what == "unguarded") {
        if (!v->unguarded)
            Notify(v, "consoleMessage warning the page's calls are refused until the next page: it holds a " + detail +
                          " that no sandbox keeps from navigating it");
        v->unguarded = true;
    }
}

// The page extension's console lines reach the hub as "consoleMessage <level> <text>"; where the user's
// input went is kept.
void OnPageWord(View* v, const PageMessage& m) {
    switch (m.kind) {
    case PageMessage::Kind::Input:
        v->foreignInput = m.flag;
        break;
    // A document asked to move through the history: whether it is the page's own during the user's
    // input, and how many steps. Any other document's ask takes back what the page asked for.
    case PageMessage::Kind::History:
        if (!v->historyFromHub) {
            v->historyTarget = EntryAddress(m.flag && m.steps ? HistoryItem(v, m.steps, true) : nullptr);
        }
        break;
    case PageMessage::Kind::Moved:
        JudgeMoveInside(v);
        break;
    case PageMessage::Kind::Gate:
        OnGate(v, m.text);
        break;
    case PageMessage::Kind::Console:
        Notify(v, "consoleMessage " + m.text);
        break;
    case PageMessage::Kind::Unknown:
        break;
    }
}

gboolean OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    const PageMessage m = ReadPageMessage(webkit_user_message_get_name(message), webkit_user_message_get_parameters(message));
    if (m.kind == PageMessage::Kind::Unknown) return FALSE;
    WhenWordArrives(static_cast<View*>(data)->board, [m](View* v) {
        if (v) OnPageWord(v, m);
    });
    return TRUE;
}

void OnHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem* added, gpointer, gpointer data) {
    View* v = static_cast<View*>(data);
    // A new entry is where the page now is. Back where it was, the page's next move is another one.
    if (added) SettleAt(v, added);
    else if (webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(v->web)) == v->settled)
        v->takenBack = nullptr;
    const int back = webkit_web_view_can_go_back(v->web) ? 1 : 0;
    const int forward = webkit_web_view_can_go_forward(v->web) ? 1 : 0;
    if (back != v->canBack) Notify(v, std::string("canGoBack ") + (back ? "true" : "false"));
    if (forward != v->canForward) Notify(v, std::string("canGoForward ") + (forward ? "true" : "false"));
    v->canBack = back;
    v->canForward = forward;
}

// The engine saves nothing of a page's as a file (the hub's downloads are its own page commands): a
// download the web engine starts, for an attachment, a download link, a frame or a redirect, is
// cancelled before it has a file, and the page's console says so.
void OnDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    const std::string line = std::string("consoleMessage warning a download was refused: ") + (uri ? uri : "");
    WebKitWebView* web = webkit_download_get_web_view(download);
    webkit_download_cancel(download);
    for (const auto& [board, v] : E.views)
        if (v->web == web) Notify(v, line);
}

// ---- Boards ----

void EnsureContext() {
    if (E.context) return;
    E.context = webkit_web_context_new_ephemeral();
    if (E.sandbox) {
        // Must be set before the first web view. Page processes read the program folder only (the page
        // extension is there): the files pages load, drive C's included, are read outside the sandbox, so a
        // page process holds no document, material, setting or hand-over file of the library. The
        // engine's own runtime and cache folders, also in the data root, stay writable outside.
        webkit_web_context_set_sandbox_enabled(E.context, TRUE);
        if (!E.programFolder.empty()) webkit_web_context_add_path_to_sandbox(E.context, E.programFolder.c_str(), TRUE);
    }
    webkit_web_context_set_cache_model(E.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(E.context, "download-started", G_CALLBACK(OnDownload), nullptr);
    // The page extension beside the program maps drive paths and keeps the token to its origin.
    const std::string extensions = E.programFolder + "/webextensions";
    webkit_web_context_set_web_extensions_directory(E.context, extensions.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        E.context, g_variant_new("(sss)", E.dataRoot.c_str(), E.programFolder.c_str(), kTokenHeader));
}

// Pages call the hub by navigating to "callzel" addresses, which only a page's own main frame may do.
// Before any script of a document runs, it gets a frame policy that lets its frames and objects load
// every other address: the web engine then refuses the call of any frame (of another origin, sandboxed,
// or nested in one) before it is reported, while the page's own navigation is no frame load. A policy,
// once given, stays when its element is taken out again, so the document is left as it came.
constexpr const char* kFramePolicy =
    "frame-src * data: blob: file: about:; object-src * data: blob: file: about:";
constexpr const char* kFramePolicyWorld = "quilvane-frames";

void EnsureContent() {
    if (E.content) return;
    E.content = webkit_user_content_manager_new();
    const std::string script = std::string(R"((function () {
  var root = document.documentElement;
  if (!root) return;
  var head = document.createElementNS('http://www.w3.org/1999/xhtml', 'head');
  var meta = document.createElementNS('http://www.w3.org/1999/xhtml', 'meta');
  meta.httpEquiv = 'Content-Security-Policy';
  meta.content = ')") + kFramePolicy + R"(';
  root.insertBefore(head, root.firstChild);
  head.appendChild(meta);
  root.removeChild(head);
})();)";
    WebKitUserScript* policy =
        webkit_user_script_new_for_world(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kFramePolicyWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(E.content, policy);
    webkit_user_script_unref(policy);
}

// What every web view of the engine is set to.
void ApplySettings(WebKitWebView* web) {
    WebKitSettings* settings = webkit_web_view_get_settings(web);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    if (!E.agent.empty()) webkit_settings_set_user_agent(settings, E.agent.c_str());
}

// The seed view, made before any board: its empty page starts the web process while the hub builds
// its window.
void PlantSeed() {
    EnsureContext();
    EnsureContent();
    E.seed = WEBKIT_WEB_VIEW(g_object_ref_sink(NewWebView("web-context", E.context, E.content)));
    ApplySettings(E.seed);
    webkit_web_view_load_uri(E.seed, "about:blank");
}

void DropSeed() {
    if (!E.seed) return;
    g_object_unref(E.seed);
    E.seed = nullptr;
}

// The board's web view in its window, related to another view (sharing its web process) when one is
// given, else to the seed while there is one.
void MakeWebView(View* v, WebKitWebView* related) {
    EnsureContent();
    SettleAt(v, nullptr);
    v->seeded = !related && E.seed;
    if (v->seeded) related = E.seed;
    v->web = related ? NewWebView("related-view", related, E.content) : NewWebView("web-context", E.context, E.content);
    ApplySettings(v->web);
    gtk_widget_set_size_request(GTK_WIDGET(v->web), v->width, v->height);
    gtk_container_add(GTK_CONTAINER(v->window), GTK_WIDGET(v->web));
    g_signal_connect(v->web, "decide-policy", G_CALLBACK(OnDecide), v);
    g_signal_connect(v->web, "create", G_CALLBACK(OnCreate), v);
    g_signal_connect(v->web, "load-changed", G_CALLBACK(OnLoadChanged), v);
    g_signal_connect(v->web, "notify::uri", G_CALLBACK(OnUriChanged), v);
    g_signal_connect(v->web, "load-failed", G_CALLBACK(OnLoadFailed), v);
    g_signal_connect(v->web, "load-failed-with-tls-errors", G_CALLBACK(OnTlsError), v);
    g_signal_connect(v->web, "user-message-received", G_CALLBACK(OnUserMessage), v);
    g_signal_connect(webkit_web_view_get_back_forward_list(v->web), "changed", G_CALLBACK(OnHistoryChanged), v);
}

void CreateView(const Message& m) {
    EnsureContext();
    View* v = new View;
    v->board = m.board;
    MapPixels(v, m.fd, m.a, m.b);
    v->window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(v->window), v->width, v->height);
    // Without a mnemonic modifier the toolkit asks no device for its held keys when the window gains the
    // focus: it would ask the X server through the offscreen window as if it were an X11 one. Pages get
    // their access keys from their key events.
    gtk_window_set_mnemonic_modifier(GTK_WINDOW(v->window), GdkModifierType(0));
    MakeWebView(v, nullptr);
    g_signal_connect(v->window, "damage-event", G_CALLBACK(OnDamage), v);
    gtk_widget_show_all(v->window);
    E.views[v->board] = v;
}

// A board that has shown nothing yet takes a web view related to another board's, so that both live in one
// web process (a container's loading board beside its page board). A view related to one that has no web
// process yet (the engine starts it at the first load) starts it at once, for no site, and that view's
// first load is then at times cancelled under load, with nobody told: the relation waits for that load.
void RelateView(View* v, uint32_t otherBoard) {
    const auto other = E.views.find(otherBoard);
    if (other == E.views.end() || other->second == v || !v->jumpUri.empty()) return;
    if (!other->second->loadAsked && !other->second->seeded) {
        v->relateTo = otherBoard;
        return;
    }
    v->relateTo = 0;
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(v->web), v);
    g_signal_handlers_disconnect_by_data(v->web, v);
    gtk_container_remove(GTK_CONTAINER(v->window), GTK_WIDGET(v->web));
    MakeWebView(v, other->second->web);
    gtk_widget_show_all(v->window);
}

void ResizeView(View* v, const Message& m) {
    MapPixels(v, m.fd, m.a, m.b);
    gtk_widget_set_size_request(GTK_WIDGET(v->web), v->width, v->height);
    gtk_window_resize(GTK_WINDOW(v->window), v->width, v->height);
    ScheduleFrame(v);
}

void Command(View* v, uint32_t serial, const std::string& line);

// The boards that waited for this one's first load join its web process (unless it ends first), and take
// the jump they were sent meanwhile.
void ReleaseWaiting(View* v, bool join) {
    for (const auto& [board, waiting] : E.views) {
        if (waiting->relateTo != v->board) continue;
        if (join) RelateView(waiting, v->board);
        waiting->relateTo = 0;
        if (waiting->waitingJump.empty()) continue;
        const std::string line = std::move(waiting->waitingJump);
        waiting->waitingJump.clear();
        Command(waiting, 0, line);
    }
}

void DestroyView(View* v) {
    ReleaseWaiting(v, false);
    for (auto it = E.held.begin(); it != E.held.end();) {
        if (it->second.board == v->board) {
            if (it->second.decision) {
                webkit_policy_decision_ignore(it->second.decision);
                g_object_unref(it->second.decision);
            }
            it = E.held.erase(it);
        } else {
            ++it;
        }
    }
    if (v->frameIdle) g_source_remove(v->frameIdle);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(v->web), v);
    g_signal_handlers_disconnect_by_data(v->web, v);
    g_signal_handlers_disconnect_by_data(v->window, v);
    gtk_widget_destroy(v->window);
    if (v->pixels) munmap(v->pixels, v->bytes);
    SettleAt(v, nullptr);
    E.views.erase(v->board);
    delete v;
}

// ---- Input ----

GdkDevice* Pointer() { return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())); }
GdkDevice* Keyboard() { return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())); }

guint State(int32_t m) {
    guint s = 0;
    if (m & kShift) s |= GDK_SHIFT_MASK;
    if (m & kControl) s |= GDK_CONTROL_MASK;
    if (m & kAlt) s |= GDK_MOD1_MASK;
    if (m & kButton1) s |= GDK_BUTTON1_MASK;
    if (m & kButton2) s |= GDK_BUTTON2_MASK;
    if (m & kButton3) s |= GDK_BUTTON3_MASK;
    return s;
}

guint KeyvalOfVirtualKey(int32_t vk) {
    switch (vk) {
    case 0x08: return GDK_KEY_BackSpace;
    case 0x09: return GDK_KEY_Tab;
    case 0x0D: return GDK_KEY_Return;
    case 0x1B: return GDK_KEY_Escape;
    case 0x21: return GDK_KEY_Page_Up;
    case 0x22: return GDK_KEY_Page_Down;
    case 0x23: return GDK_KEY_End;
    case 0x24: return GDK_KEY_Home;
    case 0x25: return GDK_KEY_Left;
    case 0x26: return GDK_KEY_Up;
    case 0x27: return GDK_KEY_Right;
    case 0x28: return GDK_KEY_Down;
    case 0x2E: return GDK_KEY_Delete;
    default: return 0;
    }
}

void SendKey(View* v, GdkEventType type, guint keyval, guint state, const std::string& text) {
    GdkWindow* target = gtk_widget_get_window(v->window);
    if (!target) return;
    GdkEvent* e = gdk_event_new(type);
    e->key.window = GDK_WINDOW(g_object_ref(target));
    e->key.send_event = TRUE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.state = state;
    e->key.keyval = keyval;
    e->key.string = g_strdup(text.c_str());
    e->key.length = gint(text.size());
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count) &&
        count > 0)
        e->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    if (GdkDevice* k = Keyboard()) gdk_event_set_device(e, k);
    gtk_main_do_event(e);
    gdk_event_free(e);
}

void Input(View* v, const Message& m) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(v->web));
    if (!target) return;
    const guint state = State(m.e);
    switch (m.a) {
    case kPress:
    case kRelease: {
        GdkEvent* e = gdk_event_new(m.a == kPress ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
        e->button.window = GDK_WINDOW(g_object_ref(target));
        e->button.send_event = TRUE;
        e->button.time = GDK_CURRENT_TIME;
        e->button.x = e->button.x_root = m.b;
        e->button.y = e->button.y_root = m.c;
        e->button.button = guint(m.d);
        e->button.state = state;
        gdk_event_set_device(e, Pointer());
        gtk_main_do_event(e);
        gdk_event_free(e);
        break;
    }
    case kMotion: {
        GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
        e->motion.window = GDK_WINDOW(g_object_ref(target));
        e->motion.send_event = TRUE;
        e->motion.time = GDK_CURRENT_TIME;
        e->motion.x = e->motion.x_root = m.b;
        e->motion.y = e->motion.y_root = m.c;
        e->motion.state = state;
        gdk_event_set_device(e, Pointer());
        gtk_main_do_event(e);
        gdk_event_free(e);
        break;
    }
    case kWheel: {
        GdkEvent* e = gdk_event_new(GDK_SCROLL);
        e->scroll.window = GDK_WINDOW(g_object_ref(target));
        e->scroll.send_event = TRUE;
        e->scroll.time = GDK_CURRENT_TIME;
        e->scroll.x = e->scroll.x_root = m.b;
        e->scroll.y = e->scroll.y_root = m.c;
        e->scroll.direction = m.d > 0 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
        e->scroll.state = state;
        gdk_event_set_device(e, Pointer());
        gtk_main_do_event(e);
        gdk_event_free(e);
        break;
    }
    case kKeyDown:
    case kKeyUp:
        if (const guint keyval = KeyvalOfVirtualKey(m.d))
            SendKey(v, m.a == kKeyDown ? GDK_KEY_PRESS : GDK_KEY_RELEASE, keyval, state, "");
        break;
    case kChar: {
        const guint keyval = gdk_unicode_to_keyval(guint32(m.d));
        SendKey(v, GDK_KEY_PRESS, keyval, state, m.text);
        SendKey(v, GDK_KEY_RELEASE, keyval, state, m.text);
        break;
    }
    default:
        break;
    }
}

// The offscreen window counts as the active window while its board has the focus: key events go to
// it, and it hands them to the web view.
void Focus(View* v, bool in) {
    if (in) gtk_window_set_focus(GTK_WINDOW(v->window), GTK_WIDGET(v->web));
    GdkWindow* target = gtk_widget_get_window(v->window);
    if (!target) return;
    GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
    e->focus_change.window = GDK_WINDOW(g_object_ref(target));
    e->focus_change.send_event = TRUE;
    e->focus_change.in = in ? 1 : 0;
    // The toolkit also asks the X server to focus the window, which an offscreen window does not have:
    // that request's error is expected.
    GdkDisplay* display = gdk_display_get_default();
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11) gdk_x11_display_error_trap_push(display);
    gtk_widget_send_focus_change(v->window, e);
    if (x11) {
        gdk_display_sync(display);
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    gdk_event_free(e);
}

// ---- Page functions ----

// The arguments travel as data: the function's name, the count and a dictionary of the texts.
GVariant* CallArguments(const std::vector<std::string>& words) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    for (size_t i = 2; i < words.size(); ++i)
        g_variant_builder_add(&args, "{sv}", std::to_string(i - 2).c_str(), g_variant_new_string(words[i].c_str()));
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&all, "{sv}", "name", g_variant_new_string(words.size() > 1 ? words[1].c_str() : ""));
    g_variant_builder_add(&all, "{sv}", "count", g_variant_new_int32(gint32(words.size() > 2 ? words.size() - 2 : 0)));
    g_variant_builder_add(&all, "{sv}", "args", g_variant_builder_end(&args));
    return g_variant_builder_end(&all);
}

// The page extension makes the call in the page (kPageCall): the web engine's own way of running a
// script would take the user's activation from the page.
void SendCall(View* v, const std::vector<std::string>& words, GAsyncReadyCallback done, gpointer data) {
    webkit_web_view_send_message_to_page(v->web, webkit_user_message_new(kPageCall, CallArguments(words)), nullptr, done,
                                         data);
}

// The answer's text, or none for a function that threw, a page that could not call it or a web process
// that ended.
std::optional<std::string> CallAnswer(GObject* source, GAsyncResult* result) {
    WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    if (!reply) return std::nullopt;
    std::optional<std::string> text = ReadCallAnswer(webkit_user_message_get_parameters(reply));
    g_object_unref(reply);
    return text;
}

void OnCalled(GObject* source, GAsyncResult* result, gpointer data) {
    const uint32_t serial = GPOINTER_TO_UINT(data);
    const std::optional<std::string> text = CallAnswer(source, result);
    if (serial) Post(Message{Kind::Reply, 0, serial, text ? kAnswered : kNoAnswer, 0, 0, 0, 0, text.value_or(""), -1});
}

void Call(View* v, uint32_t serial, const std::vector<std::string>& words) {
    SendCall(v, words, OnCalled, GUINT_TO_POINTER(serial));
}

// The benchmark's anchor: the same call made count times inside the engine, one after another.
struct InnerRun {
    View* view;
    uint32_t serial;
    int left;
    std::vector<std::string> words;
    std::chrono::steady_clock::time_point start;
};

void OnInnerCalled(GObject* source, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<InnerRun*>(data);
    CallAnswer(source, result);
    if (--run->left > 0 && E.views.count(run->view->board)) {
        SendCall(run->view, run->words, OnInnerCalled, run);
        return;
    }
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - run->start);
    Reply(run->serial, std::to_string(us.count()));
    delete run;
}

const char* EditingCommand(const std::string& word) {
    if (word == "undo") return WEBKIT_EDITING_COMMAND_UNDO;
    if (word == "redo") return WEBKIT_EDITING_COMMAND_REDO;
    if (word == "cut") return WEBKIT_EDITING_COMMAND_CUT;
    if (word == "copy") return WEBKIT_EDITING_COMMAND_COPY;
    if (word == "paste") return WEBKIT_EDITING_COMMAND_PASTE;
    if (word == "delete") return "Delete";
    if (word == "selectAll") return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    return nullptr;
}

void OnCanExecute(GObject* source, GAsyncResult* result, gpointer data) {
    const gboolean can = webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    Reply(GPOINTER_TO_UINT(data), can ? "true" : "false");
}

void Command(View* v, uint32_t serial, const std::string& line) {
    const std::vector<std::string> words = SplitCommand(line);
    const std::string name = words.empty() ? std::string() : words[0];
    if (name == "call") {
        Call(v, serial, words);
        return;
    }
    if (name == "jump" && words.size() > 1) {
        // Until then a board waiting for another's first load shows nothing (it is a hidden loading board).
        if (v->relateTo && E.views.count(v->relateTo)) {
            v->waitingJump = line;
            Reply(serial, "");
            return;
        }
        const std::string& uri = words[1];
        v->tokenOrigin.clear();
        v->tokenName.clear();
        v->tokenValue.clear();
        if (words.size() > 2) {
            const size_t colon = words[2].find(':');
            if (colon != std::string::npos && words[2].substr(colon + 1) != "none") {
                v->tokenName = words[2].substr(0, colon);
                v->tokenValue = words[2].substr(colon + 1);
                v->tokenOrigin = OriginOf(uri);
            }
        }
        if (words.size() > 3) {
            const double zoom = std::atof(words[3].c_str());
            if (zoom > 0) webkit_web_view_set_zoom_level(v->web, zoom / 100.0);
        }
        v->jumpUri = uri;
        v->jumpOpen = true;
        // Where the user's input went stays the page's until the jump commits: it may never.
        LoadWithToken(v, uri, !v->tokenOrigin.empty());
        ReleaseWaiting(v, true);
    } else if (name == "relate" && words.size() > 1) {
        RelateView(v, uint32_t(std::strtoul(words[1].c_str(), nullptr, 10)));
    } else if (name == "agent" && words.size() > 1) {
        E.agent = PageAgent(words[1]);
        webkit_settings_set_user_agent(webkit_web_view_get_settings(v->web), E.agent.c_str());
    } else if (name == "commandstate") {
        const char* command = words.size() > 1 ? EditingCommand(words[1]) : nullptr;
        if (command) {
            webkit_web_view_can_execute_editing_command(v->web, command, nullptr, OnCanExecute, GUINT_TO_POINTER(serial));
            return;
        }
        Reply(serial, "false");
        return;
    } else if (name == "command") {
        if (const char* command = words.size() > 1 ? EditingCommand(words[1]) : nullptr)
            webkit_web_view_execute_editing_command(v->web, command);
    } else if (name == "goback" || name == "goforward") {
        // The hub's last move may have arrived and still wait for its judgement: it is where the page is, so
        // that judgement, coming after this order, does not take it back as a move nobody asked for.
        WebKitBackForwardListItem* at = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(v->web));
        if (v->historyFromHub && at && at != v->settled && AtAddress(at, v->historyTarget)) SettleAt(v, at);
        WebKitBackForwardListItem* item = HistoryItem(v, name == "goback" ? -1 : 1, false);
        v->historyTarget = EntryAddress(item);
        v->historyFromHub = !v->historyTarget.empty();
        if (item) webkit_web_view_go_to_back_forward_list_item(v->web, item);
    } else if (name == "redraw") {
        webkit_web_view_reload(v->web);
    } else if (name == "origin") {
        Reply(serial, v->committed);
        return;
    } else if (name == "freshframe") {
        webkit_web_view_get_snapshot(v->web, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                     OnSnapshot, new FreshFrame{v->board, serial});
        return;
    }
    Reply(serial, "");
}

gboolean OnSocket(gint, GIOCondition condition, gpointer) {
    for (;;) {
        Message m;
        const int got = Receive(kSocket, m);
        if (got == 0) {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        }
        if (got < 0) break;
        Trace("got", m);
        auto it = E.views.find(m.board);
        View* v = it == E.views.end() ? nullptr : it->second;
        switch (m.kind) {
        case Kind::Create:
            if (!v) CreateView(m);
            else if (m.fd >= 0) close(m.fd);
            break;
        case Kind::Resize:
            if (v) ResizeView(v, m);
            else if (m.fd >= 0) close(m.fd);
            break;
        case Kind::Destroy:
            if (v) DestroyView(v);
            break;
        case Kind::Command:
            if (v) Command(v, m.serial, m.text);
            else Reply(m.serial, "");
            break;
        case Kind::Answer:
            Settle(m.serial, m.text);
            break;
        case Kind::Input:
            if (v) Input(v, m);
            break;
        case Kind::Focus:
            if (v) Focus(v, m.a != 0);
            break;
        case Kind::Setting:
            if (m.a == kCaFile) E.caFile = m.text;
            break;
        case Kind::Evaluate:
            if (v && m.a > 0) {
                auto* run = new InnerRun{v, m.serial, m.a, SplitCommand(m.text), std::chrono::steady_clock::now()};
                SendCall(v, run->words, OnInnerCalled, run);
            } else {
                Reply(m.serial, "");
            }
            break;
        default:
            if (m.fd >= 0) close(m.fd);
            break;
        }
    }
    if (condition & (G_IO_HUP | G_IO_ERR)) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

// The leak checker's list and its full unwinding (WBLeakList.h). Read only in sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return WebBridge::kEngineLeakList; }
extern "C" const char* __asan_default_options() { return WebBridge::kEngineSanitizerOptions; }

// The web engine and JavaScriptCore hand work between their threads through the atomics of their own
// uninstrumented libraries, as GLib does: what they do through the checker's interceptors is not watched
// either, so a race in this program's own code, even in a handler the engine called, is still reported
// and ends it with the checker's exit code. The libraries' list (ThreadCheckList.h) follows. Read only in
// thread-checker builds.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libwebkit2gtk-4.1.so\ncalled_from_lib:libjavascriptcoregtk-4.1.so\n"
        QV_LIBRARY_THREAD_CHECK_LIST;
}

int main(int argc, char** argv) {
    WebBridge::CountLeaksByAsker();
    pid_t parent = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--parent" && more) parent = pid_t(std::atoi(argv[++i]));
        else if (a == "--program" && more) E.programFolder = argv[++i];
        else if (a == "--root" && more) E.dataRoot = argv[++i];
        else if (a == "--no-sandbox") E.sandbox = false;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (parent && getppid() != parent) return 1;
    signal(SIGPIPE, SIG_IGN);
    if (!gtk_init_check(&argc, &argv)) return 2;
    WebBridge::UnnameHelperWindows();
    g_unix_fd_add(kSocket, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnSocket, nullptr);
    // A hub that closed the link before the engine could serve has ended it: no failure.
    if (!Send(kSocket, Message{Kind::Hello, 0, 0, 0, 0, 0, 0, 0, {}, -1})) return 0;
    PlantSeed();
    gtk_main();
    while (!E.views.empty()) DestroyView(E.views.begin()->second);
    DropSeed();
    return 0;
}
