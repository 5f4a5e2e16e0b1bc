#include "platform/gtk/page_window_webkit.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/page_key_filter.h"

namespace platform {
namespace {

constexpr char kMessageHandler[] = "velaExternal";

// Quotes text as a script string literal.
std::string scriptString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// window.external before any script of the page: each member forwards its
// arguments, as texts, to the launcher and answers true at once, as the
// launcher's answer never depends on what the call does.
std::string externalShim(const std::vector<std::string>& members) {
    std::string names;
    for (const std::string& member : members) {
        names += (names.empty() ? "" : ",") + scriptString(member);
    }
    return "(function () {\n"
           "  var handler = window.webkit.messageHandlers." +
           std::string(kMessageHandler) +
           ";\n"
           "  var external = {};\n"
           "  [" +
           names +
           "].forEach(function (name) {\n"
           "    external[name] = function () {\n"
           "      handler.postMessage({member: name,\n"
           "          args: Array.prototype.map.call(arguments, String)});\n"
           "      return true;\n"
           "    };\n"
           "  });\n"
           "  Object.defineProperty(window, 'external', {value: external});\n"
           "})();\n";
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

class WebKitPageWindow;

class WebKitPageView : public PageView {
  public:
    WebKitPageView(WebKitPageWindow& window, GtkFixed* fixed, PageViewEvents& events);
    ~WebKitPageView() override;

    void place(const ScreenRect& rect) override;
    void navigate(const std::string& url) override { webkit_web_view_load_uri(view_, url.c_str()); }
    // WebKitGTK shows no dialogs of its own besides the page's, which go to
    // the events either way.
    void setSilent(bool) override {}
    void show() override;
    void hide() override;

    bool visible() const { return visible_; }
    const ScreenRect& rect() const { return rect_; }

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

    WebKitPageWindow& window_;
    GtkFixed* fixed_;
    PageViewEvents& events_;
    WebKitUserContentManager* content_;
    WebKitWebView* view_;
    ScreenRect rect_{0, 0, 0, 0};
    bool visible_ = false;
};

class WebKitPageWindow : public PageWindow {
  public:
    explicit WebKitPageWindow(const ScreenRect& frame) {
        window_ = gtk_window_new(GTK_WINDOW_POPUP);
        GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_));
        if (rgba) {
            gtk_widget_set_visual(window_, rgba);
        }
        gtk_widget_set_app_paintable(window_, TRUE);
        g_signal_connect(window_, "draw", G_CALLBACK(clearBackground), nullptr);
        gtk_window_set_default_size(GTK_WINDOW(window_), frame.width, frame.height);
        gtk_window_move(GTK_WINDOW(window_), frame.x, frame.y);
        fixed_ = GTK_FIXED(gtk_fixed_new());
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(fixed_));
        gtk_widget_show(GTK_WIDGET(fixed_));
        gtk_widget_realize(window_);
        updateInputShape();
    }
    ~WebKitPageWindow() override { gtk_widget_destroy(window_); }

    std::unique_ptr<PageView> createView(PageViewEvents& events) override {
        auto view = std::make_unique<WebKitPageView>(*this, fixed_, events);
        views_.push_back(view.get());
        return view;
    }
    void moveTo(int x, int y) override {
        gtk_window_move(GTK_WINDOW(window_), x, y);
        raise();
    }
    void show() override {
        gtk_widget_show(window_);
        raise();
    }

    // The popup is not stacked by the window manager: it must go back on top
    // of its owner whenever it may have been covered.
    void raise() {
        if (GdkWindow* window = gtk_widget_get_window(window_)) {
            gdk_window_raise(window);
        }
    }
    void hide() override { gtk_widget_hide(window_); }

    void forget(WebKitPageView* view) {
        views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
        updateInputShape();
    }

    // Pointer input reaches only the shown views; elsewhere it falls through
    // to the window below.
    void updateInputShape() {
        cairo_region_t* region = cairo_region_create();
        for (const WebKitPageView* view : views_) {
            if (view->visible()) {
                const cairo_rectangle_int_t rect{view->rect().x, view->rect().y, view->rect().width,
                                                 view->rect().height};
                cairo_region_union_rectangle(region, &rect);
            }
        }
        gtk_widget_input_shape_combine_region(window_, region);
        cairo_region_destroy(region);
    }

  private:
    static gboolean clearBackground(GtkWidget*, cairo_t* cr, gpointer) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        return FALSE;
    }

    GtkWidget* window_;
    GtkFixed* fixed_;
    std::vector<WebKitPageView*> views_;
};

WebKitPageView::WebKitPageView(WebKitPageWindow& window, GtkFixed* fixed, PageViewEvents& events)
    : window_(window), fixed_(fixed), events_(events) {
    content_ = webkit_user_content_manager_new();
    WebKitUserScript* shim = webkit_user_script_new(
        externalShim(events.scriptMembers()).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, shim);
    webkit_user_script_unref(shim);
    std::string signal = std::string("script-message-received::") + kMessageHandler;
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler(content_, kMessageHandler);

    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content_));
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
    gtk_fixed_put(fixed_, GTK_WIDGET(view_), 0, 0);
}

WebKitPageView::~WebKitPageView() {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(content_);
    window_.forget(this);
}

void WebKitPageView::place(const ScreenRect& rect) {
    rect_ = rect;
    gtk_fixed_move(fixed_, GTK_WIDGET(view_), rect.x, rect.y);
    gtk_widget_set_size_request(GTK_WIDGET(view_), rect.width, rect.height);
    window_.updateInputShape();
}

void WebKitPageView::show() {
    visible_ = true;
    gtk_widget_show(GTK_WIDGET(view_));
    window_.updateInputShape();
    window_.raise();
}

void WebKitPageView::hide() {
    visible_ = false;
    gtk_widget_hide(GTK_WIDGET(view_));
    window_.updateInputShape();
}

void WebKitPageView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED) {
        static_cast<WebKitPageView*>(self)->events_.onDocumentComplete();
    }
}

void WebKitPageView::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                     gpointer self) {
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_object(message)) {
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
    static_cast<WebKitPageView*>(self)->events_.onScriptCall(member, arguments);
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
    std::unique_ptr<PageWindow> createPageWindow(const ScreenRect& frame) override {
        return std::make_unique<WebKitPageWindow>(frame);
    }
};

}  // namespace

std::unique_ptr<PageWindowMaker> createWebKitPageWindowMaker() {
    return std::make_unique<WebKitPageWindowMaker>();
}

}  // namespace platform
