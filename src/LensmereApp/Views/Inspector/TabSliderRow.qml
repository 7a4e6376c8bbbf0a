import QtQuick
import QtQuick.Layouts
import Lensmere.App

// A slider row of the Markup, Studio and background studio tabs, bound to one row of its controller's `sliders`
// by key: the row's drag start records the undo step, every value goes through the controller's setter.
//   controller: a tab controller (MarkupTabController, StudioTabController, BackgroundStudioController)
//   key:        the row's key in controller.sliders
InspectorSliderRow {
    id: row
    required property var controller
    required property string key
    readonly property var spec: controller.sliders[key]
    objectName: "slider-" + key
    Layout.fillWidth: true
    label: spec ? spec.label : ""
    value: spec ? spec.value : 0
    from: spec ? spec.minimum : 0
    to: spec ? spec.maximum : 1
    defaultValue: spec ? spec.defaultValue : 0
    unit: spec ? spec.unit : ""
    onEditBegan: controller.beginSliderDrag()
    onValueEdited: (edited) => controller.setSlider(key, edited)
}
