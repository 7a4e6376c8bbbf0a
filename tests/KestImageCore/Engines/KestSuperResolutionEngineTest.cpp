/*
 * Checks image upscaling at three levels: the options and their JSON form, the planned list of
 * filter steps, and finished images. Preset amounts, limits and the size cap are read from
 * filterRoute, which needs just a size and options, so they can be tested without rendering. Tests
 * that call process then look at size, colour, alpha, tone and the error for a null image. The
 * final test redirects the data folder through an environment variable before it searches for
 * models, so its files stay in a temporary folder.
 */
#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "KestImageCore/Engines/KestSuperResolutionEngine.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace TestImages;
using Step = KestSuperResolutionEngine::FilterStep;
using Kind = KestSuperResolutionEngine::FilterStep::Kind;

namespace {

// Fills the struct by position, so the order here must follow the order of its fields. The
// defaults leave each adjustment off, and the last value means that no model path is set.
KestUpscaleOptions options(KestUpscaleScale scale, KestUpscalePreset preset = KestUpscalePreset::photoNatural,
                           double denoise = 0, double sharpen = 0, double detail = 0, bool autoTone = false) {
    return {scale, preset, denoise, sharpen, detail, autoTone, std::nullopt};
}

// Keeps the route's order, which lets callers compare the result with an ordered list.
std::vector<Step> stepsOf(const std::vector<Step>& route, Kind kind) {
    std::vector<Step> found;
    for (const Step& step : route)
        if (step.kind == kind) found.push_back(step);
    return found;
}

// Reduces a route to its enlargement factors. Their product is the total enlargement, and an empty
// list means that the size stays as it is.
std::vector<double> scales(QSize size, const KestUpscaleOptions& o) {
    std::vector<double> values;
    for (const Step& step : stepsOf(KestSuperResolutionEngine::filterRoute(size, o), Kind::lanczosScale))
        values.push_back(step.first);
    return values;
}

// Points XDG_DATA_HOME at a temporary folder for the test's life.
class DataHome {
public:
    // The old value is read in the initialiser list, before the body overwrites it. Tests that use
    // this must create it before they ask for a data path.
    DataHome() : previous_(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", dir_.path().toUtf8()); }
    // The variable is restored first; the temporary folder is deleted afterwards, when the members
    // are destroyed.
    ~DataHome() { qputenv("XDG_DATA_HOME", previous_); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

}  // namespace

TEST(KestUpscaleOptionsTest, ScalesAndPresets) {
    QList<int> raws;
    QStringList labels;
    for (const KestUpscaleScale scale : allCases<KestUpscaleScale>()) {
        raws << rawValue(scale);
        labels << label(scale);
        // The id doubles as the enlargement factor, and the raw value must lead back to the same
        // case.
        EXPECT_EQ(factor(scale), double(id(scale)));
        EXPECT_EQ(fromRawValue<KestUpscaleScale>(rawValue(scale)), scale);
    }
    EXPECT_EQ(raws, QList<int>({1, 2, 4, 8}));
    EXPECT_EQ(labels, QStringList({"1× Denoise/Clarify", "2× Super-Res", "4× Ultra-HD", "8× Print Master"}));
    // A number between two valid scales gives an empty result and is not rounded to a neighbour.
    EXPECT_FALSE(fromRawValue<KestUpscaleScale>(3));

    QStringList presets, english;
    for (const KestUpscalePreset preset : allCases<KestUpscalePreset>()) {
        presets << rawValue(preset);
        english << labelEN(preset);
    }
    EXPECT_EQ(presets,
              QStringList({"photoNatural", "productCrisp", "portraitSkin", "illustrationAnime", "lowLightDenoise"}));
    EXPECT_EQ(english, QStringList({"Natural Photo", "E-Commerce Crisp", "Portrait & Face", "Vector / Illustration",
                                    "Low-Light Denoise"}));
    EXPECT_EQ(labelTR(KestUpscalePreset::lowLightDenoise), QString::fromUtf8("Düşük Işık Gürültü Giderme"));
}

TEST(KestUpscaleOptionsTest, CodingWithAnOptionalModelPath) {
    const KestUpscaleOptions plain =
        options(KestUpscaleScale::x4, KestUpscalePreset::portraitSkin, 0.3, 0.5, 0.25, true);
    // The exact text also proves that an unset model path leaves no key behind, not even a null
    // one.
    EXPECT_EQ(KestJSONWriter::compact(plain.toJson()),
              R"({"autoEnhanceTone":true,"denoiseStrength":0.3,"detailRecovery":0.25,"preset":"portraitSkin",)"
              R"("scale":4,"sharpenStrength":0.5})");
    EXPECT_EQ(KestUpscaleOptions::fromJson(plain.toJson()), plain);
    KestUpscaleOptions withPath = plain;
    withPath.coreMLModelPath = "/models/x.mlmodelc";
    EXPECT_EQ(withPath.toJson().value("coreMLModelPath").toString(), "/models/x.mlmodelc");
    EXPECT_EQ(KestUpscaleOptions::fromJson(withPath.toJson()), withPath);
    EXPECT_NE(withPath, plain);

    // An explicit null counts as no path, so the result equals the plain options.
    QJsonObject nullPath = plain.toJson();
    nullPath.insert("coreMLModelPath", QJsonValue::Null);
    EXPECT_EQ(KestUpscaleOptions::fromJson(nullPath), plain);
    // A path of the wrong type rejects the whole object; it is not quietly dropped as null is.
    QJsonObject numberPath = plain.toJson();
    numberPath.insert("coreMLModelPath", 3);
    EXPECT_FALSE(KestUpscaleOptions::fromJson(numberPath));
    // Apart from the path, each key is required: removing a single one makes reading fail, with no
    // default put in its place.
    for (const char* key :
         {"scale", "preset", "denoiseStrength", "sharpenStrength", "detailRecovery", "autoEnhanceTone"}) {
        QJsonObject missing = plain.toJson();
        missing.remove(key);
        EXPECT_FALSE(KestUpscaleOptions::fromJson(missing)) << key;
    }
    // Four ways to be wrong: a whole number that is no scale, a fraction, a number given as text,
    // and zero. The text "2" must not be converted to the valid scale 2.
    for (const QJsonValue& bad : {QJsonValue(3), QJsonValue(2.5), QJsonValue("2"), QJsonValue(0)}) {
        QJsonObject wrong = plain.toJson();
        wrong.insert("scale", bad);
        EXPECT_FALSE(KestUpscaleOptions::fromJson(wrong));
    }
}

// Enlargement goes in steps of at most 2, and the long side may not pass 12288 pixels. For 2000 ×
// 1500 at 8× the cap allows 12288 / 2000 = 6.144, which becomes 2, 2 and 1.536. A side of 20000 is
// already over the cap and is left alone, not shrunk. A size of zero has no side to cap and still
// gets its step of 2.
TEST(KestSuperResolutionEngineTest, EnlargementStepsAndTheCap) {
    struct Case {
        QSize size;
        KestUpscaleScale scale;
        std::vector<double> steps;
    };
    // The remainder is expected through float because the step values have been rounded to float;
    // comparing with the double 1.536 would fail on the last digits.
    const std::vector<Case> cases{
        {{1000, 600}, KestUpscaleScale::x1EnhanceOnly, {}},
        {{1000, 600}, KestUpscaleScale::x2, {2}},
        {{1000, 600}, KestUpscaleScale::x4, {2, 2}},
        {{600, 1000}, KestUpscaleScale::x8, {2, 2, 2}},
        {{2000, 1500}, KestUpscaleScale::x8, {2, 2, double(float(1.536))}},
        {{12288, 100}, KestUpscaleScale::x8, {}},
        {{20000, 100}, KestUpscaleScale::x2, {}},
        {{12200, 100}, KestUpscaleScale::x2, {}},  // 1.0072 remains, at most 1.01
        {{0, 0}, KestUpscaleScale::x2, {2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scales(c.size, options(c.scale)), c.steps) << c.size.width();

    // Each step is followed by an unsharp mask of the preset's radius.
    const auto route = KestSuperResolutionEngine::filterRoute(
        {100, 100}, options(KestUpscaleScale::x4, KestUpscalePreset::illustrationAnime, 0, 0.4));
    // Two enlargements and two masks make four steps, with the masks at indexes 1 and 3. The size
    // is asserted first because the lines below index the vector. The mask amount is 0.4 × 0.55 +
    // 0.28 = 0.5.
    ASSERT_EQ(route.size(), 4u);
    EXPECT_EQ(route[1], (Step{Kind::unsharpMask, 1.2, double(float(0.4 * 0.55 + 0.28))}));
    EXPECT_EQ(route[3].kind, Kind::unsharpMask);
}

TEST(KestSuperResolutionEngineTest, NoiseReductionAndDetailLevels) {
    const QSize size(100, 100);
    // Scale 1× keeps enlargement out of the route. Sharpening is at full strength to show that it
    // brings in no noise reduction by itself.
    const auto noise = [&](KestUpscalePreset preset, double denoise) {
        return stepsOf(
            KestSuperResolutionEngine::filterRoute(size, options(KestUpscaleScale::x1EnhanceOnly, preset, denoise, 1)),
            Kind::noiseReduction);
    };
    // Zero and NaN both mean no noise reduction, so a NaN never reaches a filter step.
    EXPECT_TRUE(noise(KestUpscalePreset::photoNatural, 0).empty());
    EXPECT_TRUE(noise(KestUpscalePreset::photoNatural, std::numeric_limits<double>::quiet_NaN()).empty());
    // This preset adds 0.35 to the requested strength, so it reduces noise even at 0. The first
    // value is the level times 0.055, here 0.01925.
    EXPECT_EQ(noise(KestUpscalePreset::lowLightDenoise, 0),
              (std::vector<Step>{{Kind::noiseReduction, double(float(0.35 * 0.055)), double(float(0.8))}}));
    // The level is limited to 1, so a strength of 5 gives 0.055. Using at(0) makes an empty list
    // throw and fail the test instead of reading past the end.
    EXPECT_DOUBLE_EQ(noise(KestUpscalePreset::photoNatural, 5).at(0).first, double(float(0.055)));
    // A negative strength is not raised to 0 before the preset's share is added: -0.2 + 0.35
    // leaves 0.15.
    EXPECT_DOUBLE_EQ(noise(KestUpscalePreset::lowLightDenoise, -0.2).at(0).first, double(float(0.15 * 0.055)));
    // With the portrait preset's share of 0.15 the level is just 0.01, too small to earn a step.
    EXPECT_TRUE(noise(KestUpscalePreset::portraitSkin, -0.14).empty());  // level 0.01

    // Noise and sharpening are 0 here, so the amount comes from the recovery value and the preset
    // alone.
    const auto detail = [&](KestUpscalePreset preset, double recovery) {
        return stepsOf(KestSuperResolutionEngine::filterRoute(
                           size, options(KestUpscaleScale::x1EnhanceOnly, preset, 0, 0, recovery)),
                       Kind::sharpenLuminance);
    };
    // The crisp preset sharpens by 0.17 even when no recovery is asked for, whereas the natural
    // preset gives no step at 0.
    EXPECT_EQ(detail(KestUpscalePreset::productCrisp, 0),
              (std::vector<Step>{{Kind::sharpenLuminance, double(float(0.17)), 1.6}}));
    // A recovery above the range is limited, here to an amount of 1.2.
    EXPECT_DOUBLE_EQ(detail(KestUpscalePreset::photoNatural, 2).at(0).first, double(float(1.2)));
    EXPECT_DOUBLE_EQ(detail(KestUpscalePreset::portraitSkin, 1).at(0).second, 1.0);
    EXPECT_TRUE(detail(KestUpscalePreset::photoNatural, 0).empty());

    // Enlargement and detail recovery are on as well, so the check shows that tone correction
    // comes after them.
    const auto withTone = KestSuperResolutionEngine::filterRoute(
        size, options(KestUpscaleScale::x2, KestUpscalePreset::photoNatural, 0, 0, 1, true));
    EXPECT_EQ(withTone.back().kind, Kind::autoTone);
}

// Both sides use one factor, and the result is rounded to whole pixels. At the cap the factor is
// 6.144, so a height of 10 becomes 61.44 and ends as 61.
TEST(KestSuperResolutionEngineTest, ProcessSizes) {
    const KestSuperResolutionEngine engine;
    const QImage image = makeGradient(300, 201);
    EXPECT_EQ(
        engine.process(image, options(KestUpscaleScale::x2, KestUpscalePreset::productCrisp, 0.4, 0.5, 0.3)).size(),
        QSize(600, 402));
    const QImage same = engine.process(image, options(KestUpscaleScale::x1EnhanceOnly));
    EXPECT_EQ(same.size(), image.size());
    EXPECT_EQ(same, image);  // nothing to do still renders, unchanged
    // A 2000-pixel long side at 8× ends at the 12288-pixel cap.
    EXPECT_EQ(engine.process(makeGradient(2000, 10), options(KestUpscaleScale::x8)).size(), QSize(12288, 61));
}

TEST(KestSuperResolutionEngineTest, EnlargementKeepsColourAndTransparency) {
    // An opaque square covers 10 to 29 on a clear ground. After 4× it covers about 40 to 119, so
    // (5, 5) lies well outside and (80, 80) is its centre, both far from the softened edge.
    QImage image = makeSolid(40, 40, Qt::transparent);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            image.setPixelColor(x, y, QColor(200, 60, 30));
    const QImage result = KestSuperResolutionEngine().process(
        image, options(KestUpscaleScale::x4, KestUpscalePreset::photoNatural, 0.5, 0.5, 0.5));
    ASSERT_EQ(result.size(), QSize(160, 160));
    // Alpha must be exactly 0 here: noise reduction and sharpening may not leave a faint haze on
    // clear areas.
    EXPECT_EQ(qAlpha(result.pixel(5, 5)), 0);
    EXPECT_TRUE(colorsClose(pixelAt(result, 80, 80), QColor(200, 60, 30), 2));
}

TEST(KestSuperResolutionEngineTest, AutomaticToneStretchesADullImage) {
    QImage dull(64, 64, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            dull.setPixelColor(x, y, QColor(100 + x, 100 + x, 100 + x));
    const QImage result = KestSuperResolutionEngine().process(
        dull, options(KestUpscaleScale::x1EnhanceOnly, KestUpscalePreset::photoNatural, 0, 0, 0, true));
    // The editor's automatic tone: the white point moves to 0.75 at most, the black point to 0.15,
    // so this mid-grey ramp (100…163) is stretched mostly upwards.
    const int dark = pixelAt(result, 0, 32).red();
    // With both limits reached, 100 maps to (0.392 - 0.15) / 0.6 = 0.404, about 103, and 163 maps
    // to about 208. The gain is 1 / 0.6 = 1.67, which is why the spread must exceed 1.6 times the
    // input's 63 levels.
    const int bright = pixelAt(result, 63, 32).red();
    EXPECT_LE(dark, 103);
    EXPECT_GT(bright, 200);
    EXPECT_GT(bright - dark, 1.6 * 63);
}

TEST(KestSuperResolutionEngineTest, AModelPathChangesNothing) {
    QTemporaryDir dir;
    const QString model = dir.filePath("fake.mlmodelc");
    // The folder really exists, so an equal result cannot be explained by a path that leads
    // nowhere.
    ASSERT_TRUE(QDir().mkpath(model));
    const KestSuperResolutionEngine engine;
    const QImage image = makeGradient(50, 40);
    KestUpscaleOptions withModel = options(KestUpscaleScale::x2, KestUpscalePreset::photoNatural, 0.2, 0.3, 0.4);
    const QImage filtered = engine.process(image, withModel);
    withModel.coreMLModelPath = model;
    EXPECT_EQ(engine.process(image, withModel), filtered);
    // This is an optional that holds a null string, which differs from an unset one but must have
    // no effect either.
    withModel.coreMLModelPath = QString();
    EXPECT_EQ(engine.process(image, withModel), filtered);
}

TEST(KestSuperResolutionEngineTest, ANullImageFailsWithTheRenderText) {
    try {
        KestSuperResolutionEngine().process(QImage(), options(KestUpscaleScale::x2));
        // Reached only if process returns normally; without it the test would pass when no error
        // is thrown.
        FAIL() << "no error";
    } catch (const KestImageCoreError& error) {
        EXPECT_EQ(error.errorCase(), KestImageCoreError::Case::encodingFailed);
        EXPECT_EQ(error.description(), "Failed to encode image: Failed to render upscaled image.");
    }
}

TEST(KestSuperResolutionEngineTest, ModelsFolderIsCreatedPrivateAndListed) {
    // Must come first, because both the expected path and the engine's folder depend on the
    // variable it sets.
    const DataHome home;
    const QString folder = home.path() + "/KestImageCore/Models";
    EXPECT_EQ(KestSuperResolutionEngine::modelsDirectoryURL(), folder);
    const KestSuperResolutionEngine engine;
    // The first search finds nothing, and the folder must exist once it has returned.
    EXPECT_TRUE(engine.discoverLocalCoreMLModels().empty());
    ASSERT_TRUE(QFileInfo(folder).isDir());
    // Qt reports the current user's rights in the User bits besides the owner's. Those are masked
    // out, and the rest must equal the owner bits exactly, so any right for group or others fails
    // the test.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    EXPECT_EQ(QFile::permissions(folder) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), ownerOnly);
    // The parent folder is created along the way and needs the same narrow rights.
    EXPECT_EQ(
        QFile::permissions(home.path() + "/KestImageCore") & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
        ownerOnly);

    // Three of these entries count: b, A and c. The hidden folder, the nested one and the .mlmodel
    // file must be skipped. The upper-case suffix shows that letter case does not matter, and c
    // shows that a plain file is accepted like a folder.
    QDir dir(folder);
    dir.mkpath("b.mlmodelc");
    dir.mkpath("A.mlpackage");
    dir.mkpath(".hidden.mlmodelc");
    dir.mkpath("sub/inner.mlmodelc");
    writeBytes(dir.filePath("single.mlmodel"), "x");
    writeBytes(dir.filePath("c.MLMODELC"), QByteArray(7, 'x'));
    const std::vector<LocalCoreMLModelInfo> models = engine.discoverLocalCoreMLModels();
    ASSERT_EQ(models.size(), 3u);
    // Entries come sorted by name, not in order of creation. The name loses its suffix, the kind
    // is the suffix in capitals, and an empty package folder has size 0.
    EXPECT_EQ(models[0], (LocalCoreMLModelInfo{folder + "/A.mlpackage", "A", folder + "/A.mlpackage", 0, "MLPACKAGE"}));
    EXPECT_EQ(models[1].name, "b");
    EXPECT_EQ(models[1].kind, "MLMODELC");
    EXPECT_EQ(models[2].name, "c");
    EXPECT_EQ(models[2].sizeBytes, 7);
}
