import QtQuick
import KestKit.Design

// A sheet row's caption: secondary colour, caption size unless told otherwise.
Text {
    color: Tokens.textSecondary
    font.family: Tokens.fontFamily
    font.pixelSize: Tokens.caption
}
