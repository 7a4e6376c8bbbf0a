import QtQuick
import KestKit.Design
import Lensmere.App

// The compute pill of the background studio: the row kit's pill, which knows no purple, with the purple accent.
InspectorPill {
    function accentColour(name) {
        return name === "purple" ? Tokens.accentViolet : palette.highlight
    }
}
