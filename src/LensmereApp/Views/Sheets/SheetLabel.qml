import QtQuick
import KestKit.Design

// A sheet row's label in the callout size and the primary colour.
Text {
    color: Tokens.textPrimary
    font.family: Tokens.fontFamily
    font.pixelSize: Tokens.callout
}
