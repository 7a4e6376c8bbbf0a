import QtQuick
import QtQuick.Controls
import Lensmere.Sheets

// A whole-number field of a work sheet. It shows `value` grouped the way the interface language writes numbers,
// and on Return or when it loses focus hands the typed number, clamped to [minimum, maximum], to `committed`.
// Text that is not a number, or does not fit, commits nothing and the stored value shows again. The field keeps
// no value of its own: the sheet writes the committed number to the view model, which feeds `value` back.
TextField {
    id: field
    property int value: 0
    property int minimum: 0
    property int maximum: 2147483647
    // The interface language's locale name ("en", "tr" …), usually the shell's `localeName`.
    property string localeName: "en"
    signal committed(int value)

    selectByMouse: true
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    text: SheetFieldRules.display(value, localeName)

    function commitTyped() {
        const number = SheetFieldRules.commit(text, localeName, minimum, maximum);
        if (number !== undefined) field.committed(number);
        // Whatever was committed, the field shows the stored value again, and follows it from here on.
        text = Qt.binding(() => SheetFieldRules.display(field.value, field.localeName));
    }
    onEditingFinished: commitTyped()
}
