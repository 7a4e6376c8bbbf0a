#pragma once
// The outcome line the inspector shows under a job's button: the view model's progress text while the job runs
// and its outcome afterwards. An outcome that begins with "✕" is a failure and drawn red; every other text,
// running texts included, is green. The focus check's line is green whatever it says, on a stronger fill.
// Pure functions; safe from any thread.
#include <QString>

#include <optional>

namespace OutcomeLine {

enum class Tone { green, red };

struct Line {
    QString text;
    Tone tone = Tone::green;
    double fillOpacity = 0.1;  // of the tone's colour, behind the text
};

// Red on a leading "✕", green otherwise, on its colour at 0.1; none without a text.
std::optional<Line> jobLine(const std::optional<QString>& text);
// Green at 0.12 for any text.
Line focusLine(const QString& text);

inline constexpr double kPadding = 7;
inline constexpr double kCornerRadius = 7;

}  // namespace OutcomeLine
