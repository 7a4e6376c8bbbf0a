#pragma once
// The edit session's presets, owned by the editor view model: the edit in view saved under the name
// typed (numbered when the name is blank), and a stored preset applied to the image in view as one
// undo step that keeps its crop and turns. Its published state is the view model's (customPresets,
// newPresetName); the presets themselves live in the library store, shared with culling's marks.
// It starts no background work: the picture follows through the view model's preview chain.
// Threading: main thread only.
struct CustomEditPreset;
class EditorViewModel;
class FavoritesAndPresetsStore;

class EditorPresets {
public:
    EditorPresets(EditorViewModel& vm, FavoritesAndPresetsStore& store);
    EditorPresets(const EditorPresets&) = delete;
    EditorPresets& operator=(const EditorPresets&) = delete;

    void saveCurrent();
    void apply(const CustomEditPreset& preset);

private:
    EditorViewModel& vm_;
    FavoritesAndPresetsStore& store_;
};
