/*
 * Lays out a modal dialog over the caller's form and returns true only for OK. The form's
 * readNumber and showNumber stand between the spin button's number and its text, through the input
 * and output signals. Toggling the check box writes to the form at once, while the typed text is
 * copied only on OK. The handlers hold a bare pointer to the form, so it has to stay in place
 * while the dialog runs.
 */
#include "platform/gtk/speed_settings_gtk.h"

#include <gtk/gtk.h>

namespace platform {

namespace {

constexpr int kSpacing = 8;

// TRUE tells GTK that the text has been converted, so its own number parsing stays out.
gint readField(GtkSpinButton* spin, gdouble* value, gpointer data) {
    const auto* form = static_cast<const SpeedSettingsForm*>(data);
    *value = form->readNumber(gtk_entry_get_text(GTK_ENTRY(spin)));
    return TRUE;
}

// TRUE keeps GTK from writing its own rendering of the value. The cast meets no negative value, as
// the range starts at 0. A text that is already equal is not set again.
gboolean showField(GtkSpinButton* spin, gpointer data) {
    const auto* form = static_cast<const SpeedSettingsForm*>(data);
    const std::string text = form->showNumber(
        static_cast<uint32_t>(gtk_adjustment_get_value(gtk_spin_button_get_adjustment(spin))));
    if (text != gtk_entry_get_text(GTK_ENTRY(spin))) {
        gtk_entry_set_text(GTK_ENTRY(spin), text.c_str());
    }
    return TRUE;
}

void followCheckBox(GtkToggleButton* check, gpointer data) {
    static_cast<SpeedSettingsForm*>(data)->limitEnabled = gtk_toggle_button_get_active(check);
}

}  // namespace

bool runGtkSpeedSettings(SpeedSettingsForm& form) {
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        form.caption.c_str(), nullptr, GTK_DIALOG_MODAL, form.okLabel.c_str(), GTK_RESPONSE_OK,
        form.cancelLabel.c_str(), GTK_RESPONSE_CANCEL, nullptr);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    GtkWidget* group = gtk_frame_new(form.groupLabel.c_str());
    gtk_container_set_border_width(GTK_CONTAINER(group), kSpacing);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
    gtk_container_set_border_width(GTK_CONTAINER(row), kSpacing * 2);
    gtk_container_add(GTK_CONTAINER(group), row);

    GtkWidget* check = gtk_check_button_new_with_label(form.limitLabel.c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), form.limitEnabled);
    g_signal_connect(check, "toggled", G_CALLBACK(followCheckBox), &form);

    GtkAdjustment* range =
        gtk_adjustment_new(form.readNumber(form.limitText), 0, form.maximum, 1, 10, 0);
    GtkWidget* field = gtk_spin_button_new(range, 1, 0);
    // The field keeps what was typed (separators too) for the program's
    // own number rules; the arrows go through the same rules.
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(field), FALSE);
    gtk_entry_set_width_chars(GTK_ENTRY(field), 8);
    gtk_entry_set_activates_default(GTK_ENTRY(field), TRUE);
    g_signal_connect(field, "input", G_CALLBACK(readField), &form);
    g_signal_connect(field, "output", G_CALLBACK(showField), &form);
    // Replaces the text that the spin button made from the number, so the user first sees
    // limitText just as it was passed in.
    gtk_entry_set_text(GTK_ENTRY(field), form.limitText.c_str());

    gtk_box_pack_start(GTK_BOX(row), check, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), field, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(form.unitLabel.c_str()), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), group, TRUE, TRUE,
                       0);
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(field);

    // Closing the window gives another response and counts as cancelling. The text has to be read
    // before gtk_widget_destroy, since the entry owns it.
    const bool ok = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (ok) {
        form.limitText = gtk_entry_get_text(GTK_ENTRY(field));
    }
    gtk_widget_destroy(dialog);
    return ok;
}

}  // namespace platform
