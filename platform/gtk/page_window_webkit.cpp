#include "platform/gtk/page_window_webkit.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/gtk/external_scripts.h"
#include "platform/gtk/layered_window_gtk.h"
#include "platform/page_key_filter.h"

namespace platform {
namespace {

// Into the top-level document only, before its own scripts; into the
// page's own world when world is null.
void addTopFrameScript(WebKitUserContentManager* content, const std::string& source,
                       const char* world) {
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

PageKeyPress keyPressOf(const GdkEventKey& event) {
    PageKeyPress press;
    const guint key = gdk_keyval_to_upper(event.keyval);
    if (key == GDK_KEY_F5) {
        press.key = PageKeyPress::Key::kF5;
    } else if (key == GDK_KEY_Escape) {
        press.key = PageKeyPress::Key::kEscape;
    } else if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) {
        press.key = PageKeyPress::Key::kEnter;
    } else if (key >= GDK_KEY_A && key <= GDK_KEY_Z) {
        press.key = PageKeyPress::Key::kLetter;
        press.letter = static_cast<char>('A' + (key - GDK_KEY_A));
    }
    press.ctrl = (event.state & GDK_CONTROL_MASK) != 0;
    return press;
}

std::string propertyText(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    char* text = jsc_value_to_string(value);
    std::string result = text ? text : "";
    g_free(text);
    g_object_unref(value);
    return result;
}

class WebKitPageView : public PageView {
  public:
    WebKitPageView(GtkFixed* layer, PageViewEvents& events);
    ~WebKitPageView() override;

    void place(const ScreenRect& rect) override;
    void navigate(const std::string& url) override { webkit_web_view_load_uri(view_, url.c_str()); }
    // WebKitGTK shows no dialogs of its own besides the page's, which go to
    // the events either way.
    void setSilent(bool) override {}
    void show() override { gtk_widget_show(GTK_WIDGET(view_)); }
    void hide() override { gtk_widget_hide(GTK_WIDGET(view_)); }

  private:
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self);
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer);
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer);

    void tellNewWindow(WebKitNavigationAction* action);
    bool allowsScriptNow(const std::string& callingDocument);

    GtkFixed* layer_;
    PageViewEvents& events_;
    WebKitUserContentManager* content_;
    // Held, as the owner window may destroy it first.
    WebKitWebView* view_;
};

// A layer inside the owner window rather than a window of its own: a
// separate window would need the window manager to give it the keyboard,
// keep it above the owner and out of the task bar, and to follow the owner
// as it moves and minimises, which popups and window managers each do in
// their own way. Inside the owner, the views' own windows take the pointer
// over their rectangles and the owner keeps the rest.
class WebKitPageWindow : public PageWindow {
  public:
    explicit WebKitPageWindow(GtkFixed* overlay)
        : layer_(GTK_FIXED(g_object_ref_sink(gtk_fixed_new()))) {
        gtk_fixed_put(overlay, GTK_WIDGET(layer_), 0, 0);
    }
    ~WebKitPageWindow() override {
        gtk_widget_destroy(GTK_WIDGET(layer_));
        g_object_unref(layer_);
    }

    std::unique_ptr<PageView> createView(PageViewEvents& events) override {
        return std::make_unique<WebKitPageView>(layer_, events);
    }
    void moveTo(int, int) override {}
    void show() override { gtk_widget_show(GTK_WIDGET(layer_)); }
    void hide() override { gtk_widget_hide(GTK_WIDGET(layer_)); }

  private:
    GtkFixed* layer_;
};

WebKitPageView::WebKitPageView(GtkFixed* layer, PageViewEvents& events)
    : layer_(layer), events_(events) {
    content_ = webkit_user_content_manager_new();
    addTopFrameScript(content_, externalScript(events.scriptMembers(), events.scriptProbes()),
                      nullptr);
    addTopFrameScript(content_, externalRelayScript(), kExternalRelayWorld);
    std::string signal = std::string("script-message-received::") + kExternalMessageHandler;
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler_in_world(
        content_, kExternalMessageHandler, kExternalRelayWorld);

    view_ =
        WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_user_content_manager(content_)));
    // Pages are written in UTF-8 here; one that declares no charset would
    // otherwise be read as Latin-1.
    webkit_settings_set_default_charset(webkit_web_view_get_settings(view_), "utf-8");
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(onScriptDialog), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(onContextMenu), nullptr);
    g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
    gtk_fixed_put(layer_, GTK_WIDGET(view_), 0, 0);
}

WebKitPageView::~WebKitPageView() {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
    g_object_unref(content_);
}

void WebKitPageView::place(const ScreenRect& rect) {
    gtk_fixed_move(layer_, GTK_WIDGET(view_), rect.x, rect.y);
    gtk_widget_set_size_request(GTK_WIDGET(view_), rect.width, rect.height);
}

void WebKitPageView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED) {
        static_cast<WebKitPageView*>(self)->events_.onDocumentComplete();
    }
}

void WebKitPageView::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                     gpointer self) {
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    auto* view = static_cast<WebKitPageView*>(self);
    if (!jsc_value_is_object(message) ||
        !view->allowsScriptNow(propertyText(message, "document"))) {
        return;
    }
    const std::string member = propertyText(message, "member");
    std::vector<std::string> arguments;
    JSCValue* args = jsc_value_object_get_property(message, "args");
    if (jsc_value_is_array(args)) {
        JSCValue* length = jsc_value_object_get_property(args, "length");
        const int32_t count = jsc_value_to_int32(length);
        g_object_unref(length);
        for (int32_t i = 0; i < count; ++i) {
            JSCValue* item = jsc_value_object_get_property_at_index(args, i);
            char* text = jsc_value_to_string(item);
            arguments.push_back(text ? text : "");
            g_free(text);
            g_object_unref(item);
        }
    }
    g_object_unref(args);
    view->events_.onScriptCall(member, arguments);
}

// Both the document the call came from and the one the view shows now: a
// call still on its way from a page that has begun to leave for another
// origin, or from one that is leaving for ours, reaches nothing.
bool WebKitPageView::allowsScriptNow(const std::string& callingDocument) {
    const gchar* shown = webkit_web_view_get_uri(view_);
    return shown && events_.allowsScript(shown) && events_.allowsScript(callingDocument);
}

gboolean WebKitPageView::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    static_cast<WebKitPageView*>(self)->events_.onPageMessage(
        webkit_script_dialog_get_message(dialog));
    return TRUE;
}

gboolean WebKitPageView::onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                       WebKitHitTestResult*, gpointer) {
    return TRUE;
}

// A page's new window opens nothing inside the program; the events decide
// where its address goes. Links with a target come as a new-window
// decision, window.open as a request for a view.
void WebKitPageView::tellNewWindow(WebKitNavigationAction* action) {
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    events_.onNewWindow(uri ? uri : "");
}

GtkWidget* WebKitPageView::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    static_cast<WebKitPageView*>(self)->tellNewWindow(action);
    return nullptr;
}

gboolean WebKitPageView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    static_cast<WebKitPageView*>(self)->tellNewWindow(
        webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// WebKitGTK sends a key the page did not take through here a second time,
// on its way to the window, and then expects it to reach the view's own
// handler: that second pass must get the same answer as the first, or the
// view would forward the next press to the window instead of the page.
gboolean WebKitPageView::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
    return filterPageKey(keyPressOf(*event)) == PageKeyVerdict::kSwallow;
}

class WebKitPageWindowMaker : public PageWindowMaker {
  public:
    // Every view shares the default context and with it this choice.
    void useProxy(const PageProxy& proxy) override {
        WebKitWebsiteDataManager* data =
            webkit_web_context_get_website_data_manager(webkit_web_context_get_default());
        if (proxy.mode != PageProxy::Mode::kNamed) {
            webkit_website_data_manager_set_network_proxy_settings(
                data,
                proxy.mode == PageProxy::Mode::kNone ? WEBKIT_NETWORK_PROXY_MODE_NO_PROXY
                                                     : WEBKIT_NETWORK_PROXY_MODE_DEFAULT,
                nullptr);
            return;
        }
        WebKitNetworkProxySettings* settings =
            webkit_network_proxy_settings_new(proxy.url.c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(
            data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
        webkit_network_proxy_settings_free(settings);
    }
    std::unique_ptr<PageWindow> createPageWindow(SkinWindow& owner) override {
        GtkFixed* overlay = gtkOverlayOf(owner);
        if (!overlay) {
            return nullptr;
        }
        return std::make_unique<WebKitPageWindow>(overlay);
    }
};

}  // namespace

std::unique_ptr<PageWindowMaker> createWebKitPageWindowMaker() {
    return std::make_unique<WebKitPageWindowMaker>();
}

}  // namespace platform
