#include <gtk/gtk.h>

#include "platform/folder_widgets.h"
#include "platform/gtk/layered_window_gtk.h"

namespace platform {

namespace {

// A widget of the owner window rather than a window of its own, so that it
// goes wherever the owner goes (see gtkOverlayOf).
class GtkTextFieldWindow : public TextFieldWindow {
  public:
    GtkTextFieldWindow(GtkFixed* overlay, const ScreenRect& rect, int leftMargin, int topMargin)
        : entry_(GTK_WIDGET(g_object_ref_sink(gtk_entry_new()))) {
        gtk_widget_set_size_request(entry_, rect.width, rect.height);
        gtk_editable_set_editable(GTK_EDITABLE(entry_), FALSE);
        gtk_widget_set_can_focus(entry_, FALSE);
        gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
        // The margins of the text inside the field, as the skin's frame
        // around the box expects them, over the colour of a window (a
        // frameless entry has none of its own).
        GtkCssProvider* css = gtk_css_provider_new();
        const std::string rules =
            "entry { padding-left: " + std::to_string(leftMargin) +
            "px; padding-right: 0; padding-top: " + std::to_string(topMargin) +
            "px; padding-bottom: 0; min-height: 0; background-color: @theme_bg_color; }";
        gtk_css_provider_load_from_data(css, rules.c_str(), -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(entry_),
                                       GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        gtk_fixed_put(overlay, entry_, rect.x, rect.y);
    }
    // The owner window may have destroyed the field already; the reference
    // keeps it valid until here.
    ~GtkTextFieldWindow() override {
        gtk_widget_destroy(entry_);
        g_object_unref(entry_);
    }

    void setText(const std::string& text) override {
        gtk_entry_set_text(GTK_ENTRY(entry_), text.c_str());
    }
    void moveTo(int, int) override {}
    void show() override { gtk_widget_show(entry_); }
    void hide() override { gtk_widget_hide(entry_); }

  private:
    GtkWidget* entry_;
};

class GtkFolderWidgets : public FolderWidgets {
  public:
    std::unique_ptr<TextFieldWindow> createTextFieldWindow(SkinWindow& owner,
                                                           const ScreenRect& rect, int leftMargin,
                                                           int topMargin) override {
        GtkFixed* overlay = gtkOverlayOf(owner);
        if (!overlay) {
            return nullptr;
        }
        return std::make_unique<GtkTextFieldWindow>(overlay, rect, leftMargin, topMargin);
    }

    std::optional<std::string> chooseFolder(const std::string& title) override {
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
            GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_ACCEPT, static_cast<const char*>(nullptr));
        gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
        gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), TRUE);
        std::optional<std::string> picked;
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            // Without a local path (a network place) there is nothing to
            // install into.
            if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                picked = path;
                g_free(path);
            }
        }
        gtk_widget_destroy(dialog);
        return picked;
    }
};

}  // namespace

std::unique_ptr<FolderWidgets> createGtkFolderWidgets() {
    return std::make_unique<GtkFolderWidgets>();
}

}  // namespace platform
