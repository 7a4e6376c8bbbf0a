import QtQuick
import QtQuick.Layouts
import Lensmere.Inspector

// A slider row of the Markup, Studio and background studio tabs, bound to one row of its controller's `sliders`
// by key: the row's drag start records the undo step, every value goes through the controller's setter.
//   controller: a tab controller (MarkupTabController, StudioTabController, BackgroundStudioController)
//   key:        the row's key in controller.sliders
InspectorSliderRow {
    id: row
    required property var controller
    required property string key
    readonly property var setup: controller.sliders[key]
    objectName: "slider-" + key
    Layout.fillWidth: true
    label: setup ? setup.label : ""
    value: setup ? setup.value : 0
    from: setup ? setup.minimum : 0
    to: setup ? setup.maximum : 1
    defaultValue: setup ? setup.defaultValue : 0
    unit: setup ? setup.unit : ""
    onEditBegan: controller.beginSliderDrag(key)
    onValueEdited: (edited) => controller.setSlider(key, edited)
}
