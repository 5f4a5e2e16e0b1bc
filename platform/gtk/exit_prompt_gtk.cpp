/*
 * Builds a GTK dialog that offers a choice between a limit and quitting, plus a separate check
 * box. The constructor lays the widgets out once from the form and wires their signals; show and
 * hide then change only visibility, so what was typed and picked survives between showings. OK
 * gathers the state of the widgets into an answer for the events object, while other responses
 * just hide the dialog.
 */
#include "platform/gtk/exit_prompt_gtk.h"

#include <gtk/gtk.h>

namespace platform {

namespace {

constexpr int kSpacing = 8;

class GtkExitPrompt : public ExitPromptWindow {
  public:
    GtkExitPrompt(const ExitPromptForm& form, ExitPromptEvents& events) : events_(events) {
        // GTK holds the reference to a top-level window, so dialog_ is a plain pointer that the
        // destructor has to destroy explicitly.
        dialog_ = gtk_dialog_new_with_buttons(
            form.caption.c_str(), nullptr, GtkDialogFlags(0), form.okLabel.c_str(), GTK_RESPONSE_OK,
            form.cancelLabel.c_str(), GTK_RESPONSE_CANCEL, nullptr);
        gtk_window_set_position(GTK_WINDOW(dialog_), GTK_WIN_POS_CENTER);
        gtk_window_set_resizable(GTK_WINDOW(dialog_), FALSE);
        gtk_window_set_keep_above(GTK_WINDOW(dialog_), TRUE);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_OK);

        GtkWidget* body = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
        gtk_container_set_border_width(GTK_CONTAINER(body), kSpacing * 2);
        GtkWidget* question = gtk_label_new(form.question.c_str());
        gtk_widget_set_halign(question, GTK_ALIGN_START);

        GtkWidget* limitRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
        // A null group starts a new one whose first button is active, which matches the field
        // starting out enabled.
        limitChoice_ = gtk_radio_button_new_with_label(nullptr, form.limitChoiceLabel.c_str());
        field_ = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(field_), form.limitText.c_str());
        gtk_entry_set_width_chars(GTK_ENTRY(field_), 8);
        gtk_box_pack_start(GTK_BOX(limitRow), limitChoice_, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(limitRow), field_, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(limitRow), gtk_label_new(form.unitLabel.c_str()), FALSE, FALSE,
                           0);
        GtkWidget* quitChoice = gtk_radio_button_new_with_label_from_widget(
            GTK_RADIO_BUTTON(limitChoice_), form.quitChoiceLabel.c_str());
        autoRun_ = gtk_check_button_new_with_label(form.autoRunLabel.c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(autoRun_), form.autoRunChecked);

        gtk_box_pack_start(GTK_BOX(body), question, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(body), limitRow, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(body), quitChoice, FALSE, FALSE, 0);
        // The padding of 8 comes on top of the box's spacing of 8, so 16 pixels separate the quit
        // choice from this box.
        gtk_box_pack_start(GTK_BOX(body), autoRun_, FALSE, FALSE, kSpacing);
        gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog_))), body, TRUE,
                           TRUE, 0);

        g_signal_connect(limitChoice_, "toggled", G_CALLBACK(onChoice), field_);
        g_signal_connect(dialog_, "response", G_CALLBACK(onResponse), this);
        // This handler returns TRUE, which stops GTK from destroying the dialog on close; dialog_
        // stays valid for the next show.
        g_signal_connect(dialog_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    }

    // Takes the child widgets along and ends the signals that carry this object's pointer.
    ~GtkExitPrompt() override { gtk_widget_destroy(dialog_); }

    void show() override {
        // Child widgets start hidden in GTK 3, so showing the dialog alone would leave it without
        // its body.
        gtk_widget_show_all(dialog_);
        gtk_window_present(GTK_WINDOW(dialog_));
    }

    void hide() override { gtk_widget_hide(dialog_); }

  private:
    // Only the limit choice uses the number.
    static void onChoice(GtkToggleButton* limitChoice, gpointer field) {
        // A radio button emits toggled both when it gains and when it loses the choice, so one
        // handler covers both directions.
        gtk_widget_set_sensitive(GTK_WIDGET(field), gtk_toggle_button_get_active(limitChoice));
    }

    static void onResponse(GtkDialog*, gint response, gpointer data) {
        auto* self = static_cast<GtkExitPrompt*>(data);
        if (response != GTK_RESPONSE_OK) {
            self->hide();
            return;
        }
        ExitPromptAnswer answer;
        answer.choice = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(self->limitChoice_))
                            ? ExitPromptAnswer::Choice::kLimitAndKeepRunning
                            : ExitPromptAnswer::Choice::kQuit;
        // Handed on as typed; nothing here checks that it is a number.
        answer.limitText = gtk_entry_get_text(GTK_ENTRY(self->field_));
        answer.autoRun = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(self->autoRun_));
        // The dialog stays open after OK unless the receiver hides or destroys it.
        self->events_.onExitPromptOk(answer);
    }

    ExitPromptEvents& events_;
    GtkWidget* dialog_ = nullptr;
    GtkWidget* limitChoice_ = nullptr;
    GtkWidget* field_ = nullptr;
    GtkWidget* autoRun_ = nullptr;
};

}  // namespace

std::unique_ptr<ExitPromptWindow> createGtkExitPrompt(const ExitPromptForm& form,
                                                      ExitPromptEvents& events) {
    return std::make_unique<GtkExitPrompt>(form, events);
}

}  // namespace platform
