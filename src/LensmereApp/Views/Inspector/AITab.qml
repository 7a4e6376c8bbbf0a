import QtQuick
import QtQuick.Layouts

// The AI and background tab: the background studio first, the analysis and pixel tools below it.
ColumnLayout {
    id: tab
    required property var vm
    required property var shell
    property int contentWidth: 292
    spacing: 13
    BackgroundStudioSection { vm: tab.vm; shell: tab.shell; contentWidth: tab.contentWidth }
    AnalysisToolsSection { vm: tab.vm; shell: tab.shell; contentWidth: tab.contentWidth }
}
