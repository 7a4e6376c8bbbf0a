/*
 * Turns the suite's live status records into JSON objects and back, bounds their values and judges
 * whether a record is still fresh. Writing collects fields in Writer; reading goes through Reader,
 * whose Access layer lets one template per record serve both Qt's JSON values and the
 * KestSuiteJSON tree. Raw bytes are first parsed into that tree. Both classes carry a failure flag
 * to the end, so a record comes out whole or not at all. A record's writer and reader must use the
 * same key names, and a change to one needs the same change in the other.
 */
#include "KestKit/System/KestLiveStatus.h"

#include "KestKit/System/KestSuiteJSON.h"
#include "KestKit/Utilities/KestJSONReader.h"

#include <QJsonArray>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

#include <signal.h>

namespace KestLiveStatus {

// Gives the one text form that dateFromText and dateFromBytes accept: UTC, whole seconds, 20
// characters. Milliseconds are dropped, so 12:00:00.900 at +03:00 becomes 09:00:00Z and reads back
// 0.9 seconds earlier than it was.
std::optional<QString> dateText(const QDateTime& date) {
    if (!date.isValid()) return std::nullopt;
    const QDateTime utc = date.toUTC();
    const int year = utc.date().year();
    // Tested after the move to UTC, since that move can cross a year's end. Outside 1 to 9999 the
    // year would not fit the four digits of the fixed form.
    if (year < 1 || year > 9999) return std::nullopt;
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

namespace {

// Exactly 20 characters in the one form; digits only where digits go. `at(i)` gives character i.
template <typename At>
std::optional<QDateTime> dateFromCharacters(qsizetype size, At at) {
    // `d` stands for a digit; every other character must match itself. "2024-01-05T07:08:09Z"
    // fits, while a lower-case `z`, an offset such as +00:00 or a fraction of a second does not.
    static constexpr char pattern[] = "dddd-dd-ddTdd:dd:ddZ";
    // The length is checked before the loop because `at` is called for positions 0 to 19 without a
    // further range check.
    if (size != 20) return std::nullopt;
    for (int i = 0; i < 20; ++i) {
        const char32_t c = at(i);
        if (pattern[i] == 'd' ? (c < U'0' || c > U'9') : c != char32_t(pattern[i])) return std::nullopt;
    }
    // Builds the value digit by digit: "2024" goes 2, 20, 202, 2024. It relies on the loop above
    // having proved that these positions hold digits, and four digits cannot overflow an int.
    auto number = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i)
            value = value * 10 + int(at(i) - U'0');
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    // The pattern proves the shape but not the calendar: month 13, 30 February, hour 24 and second
    // 60 all have the right digits and are refused here.
    if (!date.isValid() || !time.isValid() || date.year() < 1) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace

// Compares UTF-16 units. Digits from other scripts and halves of surrogate pairs lie outside the
// pattern's characters, so such text is refused.
std::optional<QDateTime> dateFromText(const QString& text) {
    return dateFromCharacters(text.size(), [&](int i) { return char32_t(text.at(i).unicode()); });
}

// Reads the bytes in place, without building a QString. The cast to unsigned char keeps a byte of
// 0x80 or more from becoming negative and being widened to a huge value; such a byte simply fails
// the pattern.
std::optional<QDateTime> dateFromBytes(std::string_view text) {
    return dateFromCharacters(qsizetype(text.size()),
                              [&](int i) { return char32_t(static_cast<unsigned char>(text[size_t(i)])); });
}

// Signal 0 delivers nothing and merely asks the kernel whether the process could be signalled. The
// answer is about the number, not the program: a PID that has been given to another process also
// reads as alive.
bool isPIDAlive(qint32 pid) {
    // To kill(), 0 and negative numbers mean process groups or every process, so they must not
    // reach it.
    if (pid < 1) return false;
    if (::kill(pid, 0) == 0) return true;
    // EPERM means that the process exists but may not be signalled by this user, so it counts as
    // alive.
    return errno == EPERM;
}

// A record is fresh when its timestamp is near enough to `now` and its sender still runs. Both are
// needed: a sender that quit makes even a record from a second ago stale.
bool isFresh(const QDateTime& timestamp, qint32 senderPID, const QDateTime& now, double maxAgeSeconds) {
    // Written as a negated `>=` so that a NaN age limit is refused along with a negative one.
    if (!timestamp.isValid() || !now.isValid() || !(maxAgeSeconds >= 0)) return false;
    // The distance counts in both directions, so a sender whose clock runs slightly ahead is
    // accepted. With a limit of 5, a timestamp 3 seconds in the future is fresh and one 6 seconds
    // ahead is not.
    const double age = std::abs(double(timestamp.msecsTo(now))) / 1000.0;
    if (!(age <= maxAgeSeconds)) return false;
    // Asked last, so a record that is too old costs no system call.
    return isPIDAlive(senderPID);
}

// Adds without wrapping round. An overflow needs two operands of the same sign, so the sign of `b`
// alone tells which end was passed: max + 1 stays at max, min + (-1) stays at min.
qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

}  // namespace KestLiveStatus

namespace {

// --- Reading: one overload per kind of field. Each answers false for a value it cannot take.

bool decode(const QJsonValue& v, bool& out) {
    return KestJSON::decodeValue(v, out);
}
bool decode(const QJsonValue& v, QString& out) {
    return KestJSON::decodeValue(v, out);
}
bool decode(const QJsonValue& v, qint64& out) {
    return KestJSON::decodeValue(v, out);
}
// Reads through the 64-bit overload and checks the range before narrowing, so 2147483648 is
// refused instead of turning into -2147483648.
bool decode(const QJsonValue& v, qint32& out) {
    qint64 wide = 0;
    if (!KestJSON::decodeValue(v, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
    out = qint32(wide);
    return true;
}
bool decode(const QJsonValue& v, double& out) {
    // A number JSON cannot hold (1e400 arrives as an infinity) is not a value of the record.
    if (!KestJSON::decodeValue(v, out)) return false;
    // An infinity may already be in `out` when this answers false. Callers must drop the value on
    // false, as Reader does by failing the whole record.
    return std::isfinite(out);
}
bool decode(const QJsonValue& v, float& out) {
    double wide = 0;
    // The bound must come before the cast: a double beyond the float range has no defined
    // conversion. The call goes to the double overload above, so infinities are already refused.
    if (!decode(v, wide) || std::abs(wide) > double(std::numeric_limits<float>::max())) return false;
    out = float(wide);
    return true;
}
// Dates travel as text in the one fixed form; a number is refused and not taken as seconds since
// some epoch.
bool decode(const QJsonValue& v, QDateTime& out) {
    if (!v.isString()) return false;
    const std::optional<QDateTime> date = KestLiveStatus::dateFromText(v.toString());
    if (!date) return false;
    out = *date;
    return true;
}
// KestSuiteApp also has a fromJson and so fits the record template below, but overload resolution
// prefers this plain function.
bool decode(const QJsonValue& v, KestSuiteApp& out) {
    const std::optional<KestSuiteApp> member = KestSuiteApp::fromJson(v);
    if (!member) return false;
    out = *member;
    return true;
}
bool decode(const QJsonValue& v, KestLiveTileTone& out) {
    return KestJSON::decodeValue(v, out);
}
// Takes any type with a fromJson for a Qt JSON value, which lets records nest, such as a screen
// rectangle inside the to-do status. `out` is written after success alone, so a failed read leaves
// it as it was.
template <typename T>
requires requires(const QJsonValue& v) {
    T::fromJson(v);
}
bool decode(const QJsonValue& v, T& out) {
    std::optional<T> decoded = T::fromJson(v);
    if (!decoded) return false;
    out = std::move(*decoded);
    return true;
}
// A list is read whole or refused: one element that does not decode fails the list, and through
// Reader the record that holds it. Skipping bad elements instead would make counts and names
// disagree without a sign.
template <typename T>
bool decode(const QJsonValue& v, QList<T>& out) {
    if (!v.isArray()) return false;
    const QJsonArray array = v.toArray();
    QList<T> items;
    items.reserve(array.size());
    for (const QJsonValue& element : array) {
        // Value-initialised, so a plain number starts at 0 and not at an indeterminate value.
        T item{};
        if (!decode(element, item)) return false;
        items.append(std::move(item));
    }
    // Elements gather in a local list first, so `out` keeps its old content when a later element
    // fails.
    out = std::move(items);
    return true;
}

// The same kinds read from the suite's own JSON tree (KestSuiteJSON), the bus's fast path.
using JV = KestSuiteJSON::Value;

using KestSuiteJSON::decode;
// The inner call takes the 64-bit overload that the using line brings in from KestSuiteJSON. That
// line must stand before these overloads, or `wide` would have no match.
bool decode(const JV& v, qint32& out) {
    qint64 wide = 0;
    if (!decode(v, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
    out = qint32(wide);
    return true;
}
// Tests for a finite number before writing, so unlike the Qt version it leaves `out` untouched on
// failure.
bool decode(const JV& v, double& out) {
    if (v.type != JV::Type::number || !std::isfinite(v.number)) return false;
    out = v.number;
    return true;
}
// Applies the same float bound as the Qt version, so both trees refuse the same sizes of number.
bool decode(const JV& v, float& out) {
    double wide = 0;
    if (!decode(v, wide) || std::abs(wide) > double(std::numeric_limits<float>::max())) return false;
    out = float(wide);
    return true;
}
// Text without escapes is checked straight from its bytes; text with escapes must go through
// string() first, because the raw bytes would then not be the characters meant.
bool decode(const JV& v, QDateTime& out) {
    if (v.type != JV::Type::string) return false;
    const std::optional<QDateTime> date =
        v.escaped ? KestLiveStatus::dateFromText(v.string()) : KestLiveStatus::dateFromBytes(v.text);
    if (!date) return false;
    out = *date;
    return true;
}
bool decode(const JV& v, KestSuiteApp& out) {
    if (v.type != JV::Type::string) return false;
    // The raw values are ASCII: unescaped bytes compare as they are, anything else fails the same way.
    const std::optional<KestSuiteApp> member =
        v.escaped ? KestSuiteApp::fromRawValue(v.string())
                  : KestSuiteApp::fromRawValue(QLatin1StringView(v.text.data(), qsizetype(v.text.size())));
    if (!member) return false;
    out = *member;
    return true;
}
// Follows the scheme of the app overload above: raw bytes when nothing is escaped, string()
// otherwise. A tone name that is not known is refused and not replaced by a default.
bool decode(const JV& v, KestLiveTileTone& out) {
    if (v.type != JV::Type::string) return false;
    const std::optional<KestLiveTileTone> tone =
        v.escaped ? fromRawValue<KestLiveTileTone>(v.string())
                  : fromRawValue<KestLiveTileTone>(QLatin1StringView(v.text.data(), qsizetype(v.text.size())));
    if (!tone) return false;
    out = *tone;
    return true;
}
// The record template again, for types whose fromJson takes a KestSuiteJSON value. Each record
// below offers both forms of fromJson, so it can be nested in either tree.
template <typename T>
requires requires(const JV& v) {
    T::fromJson(v);
}
bool decode(const JV& v, T& out) {
    std::optional<T> decoded = T::fromJson(v);
    if (!decoded) return false;
    out = std::move(*decoded);
    return true;
}
// Keeps the all-or-nothing rule of the Qt list overload, so a record does not depend on which tree
// carried it.
template <typename T>
bool decode(const JV& v, QList<T>& out) {
    if (v.type != JV::Type::array) return false;
    QList<T> items;
    items.reserve(qsizetype(v.items.size()));
    for (const JV& element : v.items) {
        T item{};
        if (!decode(element, item)) return false;
        items.append(std::move(item));
    }
    out = std::move(items);
    return true;
}

// How a reader looks keys up in either tree.
template <typename V>
struct Access;
// Here the object is held as a QJsonObject of its own, and a lookup gives a value. An absent key
// shows up as an undefined value, which `missing` treats the same as an explicit null.
template <>
struct Access<QJsonValue> {
    using Object = QJsonObject;
    static bool isObject(const QJsonValue& v) { return v.isObject(); }
    static Object object(const QJsonValue& v) { return v.toObject(); }
    static QJsonValue get(const Object& o, const char* key) { return o.value(QLatin1StringView(key)); }
    static bool missing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }
    template <typename T>
    static bool read(const QJsonValue& v, T& out) {
        return decode(v, out);
    }
};
// Here the object is a pointer into the parsed tree and a lookup gives a pointer to the member.
// Nothing is copied, so the tree must outlive the Reader.
template <>
struct Access<JV> {
    using Object = const JV*;
    static bool isObject(const JV& v) { return v.type == JV::Type::object; }
    static Object object(const JV& v) { return &v; }
    static const JV* get(Object o, const char* key) { return o->member(key); }
    static bool missing(const JV* v) { return !v || v->isNull(); }
    template <typename T>
    static bool read(const JV* v, T& out) {
        // The null test makes a required key that is absent a plain failure and not a null
        // dereference.
        return v && decode(*v, out);
    }
};

template <typename V>
class Reader {
    using A = Access<V>;

public:
    // A value that is not an object starts the reader off as failed, with `object_` left empty or
    // null. The field methods test `ok_` before each lookup, so that null pointer is not followed.
    explicit Reader(const V& value) : ok_(A::isObject(value)) {
        if (ok_) object_ = A::object(value);
    }

    // The key must be there and decode. After the first failure the remaining calls do nothing, so
    // a record's reader can list its fields without testing each one, provided it asks ok() or
    // finish() at the end.
    template <typename T>
    void req(const char* key, T& out) {
        if (ok_ && !A::read(A::get(object_, key), out)) ok_ = false;
    }
    // Absent and null both give an empty optional, but a value that is present and will not decode
    // fails the record. A wrong type is thus not mistaken for "not known".
    template <typename T>
    void opt(const char* key, std::optional<T>& out) {
        if (!ok_) return;
        const auto value = A::get(object_, key);
        if (A::missing(value)) {
            out.reset();
            return;
        }
        // Decoded apart from `out`, because the decode overloads take the plain type and not an
        // optional.
        T decoded{};
        if (!A::read(value, decoded)) {
            ok_ = false;
            return;
        }
        out = std::move(decoded);
    }
    // Missing or null keeps the default already in `out`; a present value must decode.
    template <typename T>
    void lenient(const char* key, T& out) {
        if (!ok_) return;
        const auto value = A::get(object_, key);
        if (A::missing(value)) return;
        // The default may be partly or wholly overwritten when this fails; the failed flag keeps
        // such a record from being handed out.
        if (!A::read(value, out)) ok_ = false;
    }
    bool ok() const { return ok_; }

private:
    bool ok_;
    typename A::Object object_{};
};

// Callers must pass the record with std::move. `T` is then the plain record type; with a named
// variable passed as it is, `T` would become a reference, and std::optional of a reference does
// not compile.
template <typename R, typename T>
std::optional<T> finish(const R& reader, T&& record) {
    if (!reader.ok()) return std::nullopt;
    return std::forward<T>(record);
}

// --- Writing. A non-finite real or an unwritable date marks the writer failed.

class Writer {
public:
    // The overloads pick the JSON form by the field's C++ type, so changing a field's type in a
    // record can change what is sent. A put that fails may still insert a placeholder; this does
    // no harm, since result() then withholds the whole object.
    void put(const char* key, bool value) { object_.insert(QLatin1StringView(key), value); }
    void put(const char* key, const QString& value) { object_.insert(QLatin1StringView(key), value); }
    void put(const char* key, qint64 value) { object_.insert(QLatin1StringView(key), value); }
    // Widened to 64 bits so that both integer widths go through the same QJsonValue constructor.
    void put(const char* key, qint32 value) { object_.insert(QLatin1StringView(key), qint64(value)); }
    void put(const char* key, double value) {
        // JSON has no text for NaN or infinity, so such a number fails the record here instead of
        // reaching the receiver as something else.
        if (!std::isfinite(value)) ok_ = false;
        object_.insert(QLatin1StringView(key), value);
    }
    void put(const char* key, float value) {
        // Returns before the text step, which needs a finite number to give digits that can be
        // read back.
        if (!std::isfinite(value)) {
            ok_ = false;
            return;
        }
        // The float's own shortest text, so 0.1f is written 0.1 and not as its double expansion.
        char text[32];
        // to_chars without a precision writes the fewest digits that still read back as the same
        // float; 32 characters are ample for that, sign and exponent included.
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        double wide = 0;
        // Reading the text back as a double gives the double nearest to 0.1. Widening the float
        // directly would give about 0.10000000149.
        std::from_chars(text, end, wide);
        object_.insert(QLatin1StringView(key), wide);
    }
    // An invalid date, or one whose UTC year lies outside 1 to 9999, fails the record. The empty
    // text inserted in its place does not leave the writer.
    void put(const char* key, const QDateTime& value) {
        const std::optional<QString> text = KestLiveStatus::dateText(value);
        if (!text) ok_ = false;
        object_.insert(QLatin1StringView(key), text.value_or(QString()));
    }
    void put(const char* key, KestSuiteApp value) { object_.insert(QLatin1StringView(key), value.toJson()); }
    void put(const char* key, KestLiveTileTone value) {
        object_.insert(QLatin1StringView(key), KestJSON::encodeEnum(value));
    }
    // An empty list is written as an empty array and not left out, because the list fields are
    // read as required keys.
    void put(const char* key, const QList<QString>& values) {
        QJsonArray array;
        for (const QString& value : values)
            array.append(value);
        object_.insert(QLatin1StringView(key), array);
    }
    void put(const char* key, const QList<qint32>& values) {
        QJsonArray array;
        for (const qint32 value : values)
            array.append(qint64(value));
        object_.insert(QLatin1StringView(key), array);
    }
    // Writes a nested record. Its toJson gives nothing when one of its own fields cannot be
    // written, and that failure passes up to the outer record. KestSuiteApp has a toJson too, but
    // its plain overload above is preferred to this template.
    template <typename T>
    requires requires(const T& t) { t.toJson(); }
    void put(const char* key, const T& value) {
        const std::optional<QJsonObject> nested = value.toJson();
        if (!nested) ok_ = false;
        object_.insert(QLatin1StringView(key), nested.value_or(QJsonObject()));
    }
    // One record that cannot be written fails the whole list, so the receiver does not get a list
    // with a gap or an empty object in it.
    template <typename T>
    requires requires(const T& t) { t.toJson(); }
    void put(const char* key, const QList<T>& values) {
        QJsonArray array;
        for (const T& value : values) {
            const std::optional<QJsonObject> nested = value.toJson();
            if (!nested) ok_ = false;
            array.append(nested.value_or(QJsonObject()));
        }
        object_.insert(QLatin1StringView(key), array);
    }
    // An empty optional leaves the key out altogether; no null is written. Reader::opt turns the
    // absent key back into an empty optional.
    template <typename T>
    void opt(const char* key, const std::optional<T>& value) {
        if (value) put(key, *value);
    }
    // Must be the last step: it is the one place where a failed put becomes visible to the caller.
    std::optional<QJsonObject> result() const {
        if (!ok_) return std::nullopt;
        return object_;
    }

private:
    QJsonObject object_;
    bool ok_ = true;
};

double clampUnit(double value, double nanValue) {
    if (std::isnan(value)) return nanValue;
    return std::clamp(value, 0.0, 1.0);
}
// Negative numbers and NaN become 0. There is no upper bound, so a positive infinity passes
// through and is stopped later by Writer.
double atLeastZero(double value) {
    return std::isnan(value) || value < 0 ? 0 : value;
}

}  // namespace

// --- KestMemoryOffloadLiveProgress

KestMemoryOffloadLiveProgress KestMemoryOffloadLiveProgress::make(
    QDateTime timestamp, bool isRunning, bool isCompletedSummary, qint64 stepIndex, qint64 totalSteps,
    double fractionCompleted, QString phaseTitleEN, QString phaseTitleTR, QString detailEN, QString detailTR,
    qint64 allocatedBytes, qint64 targetBytes, QList<QString> frozenAppNames, QString livePressure) {
    // The values fill the struct in the order of its declaration, so reordering the fields there
    // would silently swap neighbours of the same type, such as the English and Turkish texts.
    // `totalSteps` is raised to at least 1 and the fraction held within 0 to 1; `stepIndex` is
    // stored as given.
    return {std::move(timestamp),
            isRunning,
            isCompletedSummary,
            stepIndex,
            std::max<qint64>(totalSteps, 1),
            clampUnit(fractionCompleted, 0),
            std::move(phaseTitleEN),
            std::move(phaseTitleTR),
            std::move(detailEN),
            std::move(detailTR),
            allocatedBytes,
            targetBytes,
            std::move(frozenAppNames),
            std::move(livePressure)};
}

// Gives nothing when the timestamp cannot be written or the fraction is not finite, which can
// happen when the fields were set without make().
std::optional<QJsonObject> KestMemoryOffloadLiveProgress::toJson() const {
    Writer w;
    w.put("timestamp", timestamp);
    w.put("isRunning", isRunning);
    w.put("isCompletedSummary", isCompletedSummary);
    w.put("stepIndex", stepIndex);
    w.put("totalSteps", totalSteps);
    w.put("fractionCompleted", fractionCompleted);
    w.put("phaseTitleEN", phaseTitleEN);
    w.put("phaseTitleTR", phaseTitleTR);
    w.put("detailEN", detailEN);
    w.put("detailTR", detailTR);
    w.put("allocatedBytes", allocatedBytes);
    w.put("targetBytes", targetBytes);
    w.put("frozenAppNames", frozenAppNames);
    w.put("livePressure", livePressure);
    return w.result();
}

// One body for both trees: V is QJsonValue or KestSuiteJSON::Value, and Access hides the
// difference. All fields are required, and they are taken as sent; the bounds of make() are not
// applied here.
template <typename V>
std::optional<KestMemoryOffloadLiveProgress> readKestMemoryOffloadLiveProgress(const V& value) {
    Reader<V> r(value);
    KestMemoryOffloadLiveProgress p;
    r.req("timestamp", p.timestamp);
    r.req("isRunning", p.isRunning);
    r.req("isCompletedSummary", p.isCompletedSummary);
    r.req("stepIndex", p.stepIndex);
    r.req("totalSteps", p.totalSteps);
    r.req("fractionCompleted", p.fractionCompleted);
    r.req("phaseTitleEN", p.phaseTitleEN);
    r.req("phaseTitleTR", p.phaseTitleTR);
    r.req("detailEN", p.detailEN);
    r.req("detailTR", p.detailTR);
    r.req("allocatedBytes", p.allocatedBytes);
    r.req("targetBytes", p.targetBytes);
    r.req("frozenAppNames", p.frozenAppNames);
    r.req("livePressure", p.livePressure);
    // `p` may be half filled at this point; finish() hands it out when no field failed and drops
    // it otherwise.
    return finish(r, std::move(p));
}
std::optional<KestMemoryOffloadLiveProgress> KestMemoryOffloadLiveProgress::fromJson(const QJsonValue& value) {
    return readKestMemoryOffloadLiveProgress(value);
}
std::optional<KestMemoryOffloadLiveProgress> KestMemoryOffloadLiveProgress::fromJson(
    const KestSuiteJSON::Value& value) {
    return readKestMemoryOffloadLiveProgress(value);
}
// Bytes that do not parse give an empty result, the same answer as for a tree with a missing or
// wrong field. `tree` stays in scope for the whole read because Reader points into it.
std::optional<KestMemoryOffloadLiveProgress> KestMemoryOffloadLiveProgress::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestMemoryOffloadLiveProgress(*tree) : std::nullopt;
}

// --- KestMemoryLiveStatus

bool KestMemoryLiveStatus::hasVirtualDiskExpansion() const {
    // One kind of disk in use is enough. A negative count, which decoding does not exclude, reads
    // as none.
    return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}
// Adds the pools and the sparse disks but not the RAM disks. The sum saturates because both
// figures may come from another process: two values near the 64-bit top stay at the top instead of
// turning negative.
qint64 KestMemoryLiveStatus::totalVirtualPoolCapacityBytes() const {
    return KestLiveStatus::saturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes);
}
// The counterpart for the space really taken on disk, built from the same two kinds so that it can
// be set against the virtual capacity.
qint64 KestMemoryLiveStatus::totalVirtualDiskActualBytes() const {
    return KestLiveStatus::saturatingAdd(diskPoolActualDiskBytes, sparseDiskActualBytes);
}
// Pairs this record's own timestamp and sender with the shared rule; the other records do the
// same, so a change to what "fresh" means belongs in KestLiveStatus::isFresh.
bool KestMemoryLiveStatus::isFresh(const QDateTime& now, double maxAgeSeconds) const {
    return KestLiveStatus::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

std::optional<QJsonObject> KestMemoryLiveStatus::toJson() const {
    Writer w;
    w.put("timestamp", timestamp);
    w.put("senderPID", senderPID);
    w.put("physicalTotalBytes", physicalTotalBytes);
    w.put("physicalUsedBytes", physicalUsedBytes);
    w.put("compressedBytes", compressedBytes);
    w.put("usedPercent", usedPercent);
    w.put("swapTotalBytes", swapTotalBytes);
    w.put("swapUsedBytes", swapUsedBytes);
    w.put("swapFileCount", swapFileCount);
    w.put("swapEncrypted", swapEncrypted);
    w.put("pressureLevel", pressureLevel);
    w.put("healthScore", healthScore);
    w.put("activeDiskPoolCount", activeDiskPoolCount);
    w.put("diskPoolVirtualBytes", diskPoolVirtualBytes);
    w.put("diskPoolActualDiskBytes", diskPoolActualDiskBytes);
    w.put("diskPoolNames", diskPoolNames);
    w.put("mountedSparseDiskCount", mountedSparseDiskCount);
    w.put("sparseDiskVirtualBytes", sparseDiskVirtualBytes);
    w.put("sparseDiskActualBytes", sparseDiskActualBytes);
    w.put("sparseDiskNames", sparseDiskNames);
    w.put("mountedRAMDiskCount", mountedRAMDiskCount);
    w.put("ramDiskTotalBytes", ramDiskTotalBytes);
    w.put("ramDiskNames", ramDiskNames);
    w.put("frozenAppCount", frozenAppCount);
    w.put("frozenPIDs", frozenPIDs);
    w.put("reclaimedFromFrozenBytes", reclaimedFromFrozenBytes);
    // Without an offload the key is left out. With one, a progress record that cannot be written
    // fails the whole status, though the memory figures themselves may be fine.
    w.opt("offloadProgress", offloadProgress);
    return w.result();
}

// The lists and counts are read separately and not compared, so a count may differ from the length
// of its list of names. Callers should not index a list by the count.
template <typename V>
std::optional<KestMemoryLiveStatus> readKestMemoryLiveStatus(const V& value) {
    Reader<V> r(value);
    KestMemoryLiveStatus s;
    r.req("timestamp", s.timestamp);
    r.req("senderPID", s.senderPID);
    r.req("physicalTotalBytes", s.physicalTotalBytes);
    r.req("physicalUsedBytes", s.physicalUsedBytes);
    r.req("compressedBytes", s.compressedBytes);
    r.req("usedPercent", s.usedPercent);
    r.req("swapTotalBytes", s.swapTotalBytes);
    r.req("swapUsedBytes", s.swapUsedBytes);
    r.req("swapFileCount", s.swapFileCount);
    r.req("swapEncrypted", s.swapEncrypted);
    r.req("pressureLevel", s.pressureLevel);
    r.req("healthScore", s.healthScore);
    r.req("activeDiskPoolCount", s.activeDiskPoolCount);
    r.req("diskPoolVirtualBytes", s.diskPoolVirtualBytes);
    r.req("diskPoolActualDiskBytes", s.diskPoolActualDiskBytes);
    r.req("diskPoolNames", s.diskPoolNames);
    r.req("mountedSparseDiskCount", s.mountedSparseDiskCount);
    r.req("sparseDiskVirtualBytes", s.sparseDiskVirtualBytes);
    r.req("sparseDiskActualBytes", s.sparseDiskActualBytes);
    r.req("sparseDiskNames", s.sparseDiskNames);
    r.req("mountedRAMDiskCount", s.mountedRAMDiskCount);
    r.req("ramDiskTotalBytes", s.ramDiskTotalBytes);
    r.req("ramDiskNames", s.ramDiskNames);
    r.req("frozenAppCount", s.frozenAppCount);
    // Each PID goes through the 32-bit overload, so one number out of range refuses the complete
    // status.
    r.req("frozenPIDs", s.frozenPIDs);
    r.req("reclaimedFromFrozenBytes", s.reclaimedFromFrozenBytes);
    // The one optional field. Missing or null means no offload is reported; a progress object that
    // lacks one of its own required keys refuses the status as a whole.
    r.opt("offloadProgress", s.offloadProgress);
    return finish(r, std::move(s));
}
std::optional<KestMemoryLiveStatus> KestMemoryLiveStatus::fromJson(const QJsonValue& value) {
    return readKestMemoryLiveStatus(value);
}
std::optional<KestMemoryLiveStatus> KestMemoryLiveStatus::fromJson(const KestSuiteJSON::Value& value) {
    return readKestMemoryLiveStatus(value);
}
std::optional<KestMemoryLiveStatus> KestMemoryLiveStatus::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestMemoryLiveStatus(*tree) : std::nullopt;
}

// --- KestSensorsLiveStatus

std::optional<double> KestSensorsLiveStatus::headlineTempCelsius() const {
    // The first reading present wins, in the order CPU, SoC, GPU; it is not the highest. With no
    // CPU value, SoC at 48 and GPU at 55, the result is 48. A present 0 counts as a reading, and
    // with none of the three the result is empty.
    if (cpuTempCelsius) return cpuTempCelsius;
    if (socTempCelsius) return socTempCelsius;
    return gpuTempCelsius;
}
bool KestSensorsLiveStatus::isFresh(const QDateTime& now, double maxAgeSeconds) const {
    return KestLiveStatus::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

// A sensor without a reading is left out, so the receiver can tell "not measured" from a measured
// 0.
std::optional<QJsonObject> KestSensorsLiveStatus::toJson() const {
    Writer w;
    w.put("timestamp", timestamp);
    w.put("senderPID", senderPID);
    w.put("cpuTotalPercent", cpuTotalPercent);
    w.put("gpuTotalPercent", gpuTotalPercent);
    w.put("memoryUsedPercent", memoryUsedPercent);
    w.put("swapUsedBytes", swapUsedBytes);
    w.opt("cpuTempCelsius", cpuTempCelsius);
    w.opt("gpuTempCelsius", gpuTempCelsius);
    w.opt("socTempCelsius", socTempCelsius);
    w.opt("fanMaxRPM", fanMaxRPM);
    w.opt("systemWatts", systemWatts);
    w.put("healthScore", healthScore);
    w.put("thermalState", thermalState);
    w.opt("nvmeHealthPercent", nvmeHealthPercent);
    return w.result();
}

// The load percentages, swap, health score and thermal state are required, while the temperatures,
// fan, power and NVMe health may be absent or null. A machine that lacks those sensors thus still
// yields a complete record.
template <typename V>
std::optional<KestSensorsLiveStatus> readKestSensorsLiveStatus(const V& value) {
    Reader<V> r(value);
    KestSensorsLiveStatus s;
    r.req("timestamp", s.timestamp);
    r.req("senderPID", s.senderPID);
    r.req("cpuTotalPercent", s.cpuTotalPercent);
    r.req("gpuTotalPercent", s.gpuTotalPercent);
    r.req("memoryUsedPercent", s.memoryUsedPercent);
    r.req("swapUsedBytes", s.swapUsedBytes);
    r.opt("cpuTempCelsius", s.cpuTempCelsius);
    r.opt("gpuTempCelsius", s.gpuTempCelsius);
    r.opt("socTempCelsius", s.socTempCelsius);
    r.opt("fanMaxRPM", s.fanMaxRPM);
    r.opt("systemWatts", s.systemWatts);
    r.req("healthScore", s.healthScore);
    r.req("thermalState", s.thermalState);
    r.opt("nvmeHealthPercent", s.nvmeHealthPercent);
    return finish(r, std::move(s));
}
std::optional<KestSensorsLiveStatus> KestSensorsLiveStatus::fromJson(const QJsonValue& value) {
    return readKestSensorsLiveStatus(value);
}
std::optional<KestSensorsLiveStatus> KestSensorsLiveStatus::fromJson(const KestSuiteJSON::Value& value) {
    return readKestSensorsLiveStatus(value);
}
std::optional<KestSensorsLiveStatus> KestSensorsLiveStatus::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestSensorsLiveStatus(*tree) : std::nullopt;
}

// --- KestReaperLiveStatus

bool KestReaperLiveStatus::isFresh(const QDateTime& now, double maxAgeSeconds) const {
    return KestLiveStatus::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

// Without an active focus profile its key is left out, whereas the lists are written even when
// empty because the reader requires them.
std::optional<QJsonObject> KestReaperLiveStatus::toJson() const {
    Writer w;
    w.put("timestamp", timestamp);
    w.put("senderPID", senderPID);
    w.put("totalProcessCount", totalProcessCount);
    w.put("unresponsiveCount", unresponsiveCount);
    w.put("problematicCount", problematicCount);
    w.put("unresponsiveAppNames", unresponsiveAppNames);
    w.put("memoryLeakCount", memoryLeakCount);
    w.put("autoFrozenPIDs", autoFrozenPIDs);
    w.opt("activeFocusProfileName", activeFocusProfileName);
    w.put("reclaimedFocusBytes", reclaimedFocusBytes);
    w.put("listeningPortCount", listeningPortCount);
    return w.result();
}

// The profile name is the one field that may be missing. An empty name that is present stays a
// present, empty text and is not turned into "no profile".
template <typename V>
std::optional<KestReaperLiveStatus> readKestReaperLiveStatus(const V& value) {
    Reader<V> r(value);
    KestReaperLiveStatus s;
    r.req("timestamp", s.timestamp);
    r.req("senderPID", s.senderPID);
    r.req("totalProcessCount", s.totalProcessCount);
    r.req("unresponsiveCount", s.unresponsiveCount);
    r.req("problematicCount", s.problematicCount);
    r.req("unresponsiveAppNames", s.unresponsiveAppNames);
    r.req("memoryLeakCount", s.memoryLeakCount);
    r.req("autoFrozenPIDs", s.autoFrozenPIDs);
    r.opt("activeFocusProfileName", s.activeFocusProfileName);
    r.req("reclaimedFocusBytes", s.reclaimedFocusBytes);
    r.req("listeningPortCount", s.listeningPortCount);
    return finish(r, std::move(s));
}
std::optional<KestReaperLiveStatus> KestReaperLiveStatus::fromJson(const QJsonValue& value) {
    return readKestReaperLiveStatus(value);
}
std::optional<KestReaperLiveStatus> KestReaperLiveStatus::fromJson(const KestSuiteJSON::Value& value) {
    return readKestReaperLiveStatus(value);
}
std::optional<KestReaperLiveStatus> KestReaperLiveStatus::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestReaperLiveStatus(*tree) : std::nullopt;
}

// --- KestFaderAudioAppItem and KestFaderLiveStatus

KestFaderAudioAppItem KestFaderAudioAppItem::make(QString id, QString bundleID, QString appName, bool isPlayingAudio,
                                                  bool isMuted, double volume, float rmsLevel) {
    // An app's volume may go up to 2.0, twice the top of the master volume. The NaN test comes
    // first because clamp would hand NaN back; NaN takes the upper end, 2.0. So 3.5 becomes 2.0
    // and -1 becomes 0.
    const double boundedVolume = std::isnan(volume) ? 2.0 : std::clamp(volume, 0.0, 2.0);
    // Only the lower side is bounded: a level above 1 is kept as given.
    const float boundedLevel = std::isnan(rmsLevel) || rmsLevel < 0 ? 0.0f : rmsLevel;
    return {std::move(id), std::move(bundleID), std::move(appName), isPlayingAudio,
            isMuted,       boundedVolume,       boundedLevel};
}

// Values set past make() are not bounded again here; a volume of 3 is written as 3, while one that
// is not finite fails the item and with it the status that lists it.
std::optional<QJsonObject> KestFaderAudioAppItem::toJson() const {
    Writer w;
    w.put("id", id);
    w.put("bundleID", bundleID);
    w.put("appName", appName);
    w.put("isPlayingAudio", isPlayingAudio);
    w.put("isMuted", isMuted);
    w.put("volume", volume);
    w.put("rmsLevel", rmsLevel);
    return w.result();
}

// Takes volume and level as sent, as long as they are finite, so code that needs the 0 to 2 range
// must not assume it for a decoded item.
template <typename V>
std::optional<KestFaderAudioAppItem> readKestFaderAudioAppItem(const V& value) {
    Reader<V> r(value);
    KestFaderAudioAppItem item;
    r.req("id", item.id);
    r.req("bundleID", item.bundleID);
    r.req("appName", item.appName);
    r.req("isPlayingAudio", item.isPlayingAudio);
    r.req("isMuted", item.isMuted);
    r.req("volume", item.volume);
    r.req("rmsLevel", item.rmsLevel);
    return finish(r, std::move(item));
}
std::optional<KestFaderAudioAppItem> KestFaderAudioAppItem::fromJson(const QJsonValue& value) {
    return readKestFaderAudioAppItem(value);
}
std::optional<KestFaderAudioAppItem> KestFaderAudioAppItem::fromJson(const KestSuiteJSON::Value& value) {
    return readKestFaderAudioAppItem(value);
}
std::optional<KestFaderAudioAppItem> KestFaderAudioAppItem::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestFaderAudioAppItem(*tree) : std::nullopt;
}

KestFaderLiveStatus KestFaderLiveStatus::make(QDateTime timestamp, qint32 senderPID, double masterVolume,
                                              QString outputDeviceName, QList<KestFaderAudioAppItem> channels) {
    // The master volume is held within 0 to 1, with NaN read as 1. The channels are taken over
    // unchanged, so their bounds depend on each having been built with
    // KestFaderAudioAppItem::make.
    return {std::move(timestamp), senderPID, clampUnit(masterVolume, 1), std::move(outputDeviceName),
            std::move(channels)};
}

qint64 KestFaderLiveStatus::activePlayingCount() const {
    // A muted app does not count even while it plays. With one app playing, one playing but muted
    // and one idle, this gives 1 and mutedCount gives 1, so the two need not add up to the number
    // of channels.
    return std::count_if(channels.begin(), channels.end(),
                         [](const KestFaderAudioAppItem& c) { return c.isPlayingAudio && !c.isMuted; });
}
qint64 KestFaderLiveStatus::mutedCount() const {
    // Counts muted channels whether or not they play.
    return std::count_if(channels.begin(), channels.end(), [](const KestFaderAudioAppItem& c) { return c.isMuted; });
}
bool KestFaderLiveStatus::isFresh(const QDateTime& now, double maxAgeSeconds) const {
    return KestLiveStatus::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

std::optional<QJsonObject> KestFaderLiveStatus::toJson() const {
    Writer w;
    w.put("timestamp", timestamp);
    w.put("senderPID", senderPID);
    w.put("masterVolume", masterVolume);
    w.put("outputDeviceName", outputDeviceName);
    w.put("channels", channels);
    return w.result();
}

// `channels` must be present, though it may be an empty array. One channel that does not decode
// refuses the whole status, so a mixer view does not show an incomplete list as if it were
// complete.
template <typename V>
std::optional<KestFaderLiveStatus> readKestFaderLiveStatus(const V& value) {
    Reader<V> r(value);
    KestFaderLiveStatus s;
    r.req("timestamp", s.timestamp);
    r.req("senderPID", s.senderPID);
    r.req("masterVolume", s.masterVolume);
    r.req("outputDeviceName", s.outputDeviceName);
    r.req("channels", s.channels);
    return finish(r, std::move(s));
}
std::optional<KestFaderLiveStatus> KestFaderLiveStatus::fromJson(const QJsonValue& value) {
    return readKestFaderLiveStatus(value);
}
std::optional<KestFaderLiveStatus> KestFaderLiveStatus::fromJson(const KestSuiteJSON::Value& value) {
    return readKestFaderLiveStatus(value);
}
std::optional<KestFaderLiveStatus> KestFaderLiveStatus::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestFaderLiveStatus(*tree) : std::nullopt;
}

// --- KestTunesLiveStatus

KestTunesLiveStatus KestTunesLiveStatus::make(QDateTime timestamp, qint32 senderPID, QString title, QString artist,
                                              QString album, QString qualityBadge, bool isPlaying,
                                              double elapsedSeconds, double durationSeconds, double volume) {
    // Both times are raised to at least 0, but elapsed is not held to the duration; progress()
    // deals with that. The volume is held within 0 to 1, and NaN becomes 0 here, unlike the master
    // volume above.
    return {std::move(timestamp),
            senderPID,
            std::move(title),
            std::move(artist),
            std::move(album),
            std::move(qualityBadge),
            isPlaying,
            atLeastZero(elapsedSeconds),
            atLeastZero(durationSeconds),
            clampUnit(volume, 0)};
}

double KestTunesLiveStatus::progress() const {
    // Covers a duration of 0, a negative one and NaN, all of which would make the division
    // useless; the answer is then 0.
    if (!(durationSeconds > 0)) return 0;
    // 90 of 180 seconds gives 0.5, and 200 of 180 is held at 1. Should both be infinite, the
    // quotient is NaN and becomes 0.
    return clampUnit(elapsedSeconds / durationSeconds, 0);
}
bool KestTunesLiveStatus::isFresh(const QDateTime& now, double maxAgeSeconds) const {
    return KestLiveStatus::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

std::optional<QJsonObject> KestTunesLiveStatus::toJson() const {
    Writer w;
    w.put("timestamp", timestamp);
    w.put("senderPID", senderPID);
    w.put("title", title);
    w.put("artist", artist);
    w.put("album", album);
    w.put("qualityBadge", qualityBadge);
    w.put("isPlaying", isPlaying);
    w.put("elapsedSeconds", elapsedSeconds);
    w.put("durationSeconds", durationSeconds);
    w.put("volume", volume);
    return w.result();
}

// All fields are required, so a player with no track must send empty texts and zeros and not leave
// the keys out.
template <typename V>
std::optional<KestTunesLiveStatus> readKestTunesLiveStatus(const V& value) {
    Reader<V> r(value);
    KestTunesLiveStatus s;
    r.req("timestamp", s.timestamp);
    r.req("senderPID", s.senderPID);
    r.req("title", s.title);
    r.req("artist", s.artist);
    r.req("album", s.album);
    r.req("qualityBadge", s.qualityBadge);
    r.req("isPlaying", s.isPlaying);
    r.req("elapsedSeconds", s.elapsedSeconds);
    r.req("durationSeconds", s.durationSeconds);
    r.req("volume", s.volume);
    return finish(r, std::move(s));
}
std::optional<KestTunesLiveStatus> KestTunesLiveStatus::fromJson(const QJsonValue& value) {
    return readKestTunesLiveStatus(value);
}
std::optional<KestTunesLiveStatus> KestTunesLiveStatus::fromJson(const KestSuiteJSON::Value& value) {
    return readKestTunesLiveStatus(value);
}
std::optional<KestTunesLiveStatus> KestTunesLiveStatus::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestTunesLiveStatus(*tree) : std::nullopt;
}

// --- KestPomodoroLiveStatus

KestPomodoroLiveStatus KestPomodoroLiveStatus::make(
    QDateTime timestamp, qint32 senderPID, bool isRunning, bool isBreak, QString sessionModeRaw,
    qint64 remainingSeconds, qint64 totalSeconds, QString currentIntention, std::optional<QString> activeTaskID,
    std::optional<QString> activeTaskTitle, std::optional<QString> activeProjectName, bool isShieldActive,
    qint64 lockedAppsCount, qint64 blockedDomainsCount, bool isStrictMode, bool isAmbientPlaying,
    qint64 focusScorePercent, qint64 completedSessionsToday, qint64 currentStreakDays, double todayProductiveSeconds,
    bool isDockedInsideKestTodo) {
    // Fills the struct in declaration order and then applies bounded(), the same step the reader
    // uses. Records built here and records decoded from JSON therefore obey the same ranges.
    return KestPomodoroLiveStatus{std::move(timestamp),
                                  senderPID,
                                  isRunning,
                                  isBreak,
                                  std::move(sessionModeRaw),
                                  remainingSeconds,
                                  totalSeconds,
                                  std::move(currentIntention),
                                  std::move(activeTaskID),
                                  std::move(activeTaskTitle),
                                  std::move(activeProjectName),
                                  isShieldActive,
                                  lockedAppsCount,
                                  blockedDomainsCount,
                                  isStrictMode,
                                  isAmbientPlaying,
                                  focusScorePercent,
                                  completedSessionsToday,
                                  currentStreakDays,
                                  todayProductiveSeconds,
                                  isDockedInsideKestTodo}
        .bounded();
}

// Works on a copy and leaves the original alone. The total is raised to 1 so that it can be
// divided by, the score is held within 0 to 100 and the other amounts are raised to at least 0: a
// score of 130 becomes 100, a total of 0 becomes 1. The remaining time is not held to the total.
KestPomodoroLiveStatus KestPomodoroLiveStatus::bounded() const {
    KestPomodoroLiveStatus s = *this;
    s.remainingSeconds = std::max<qint64>(s.remainingSeconds, 0);
    s.totalSeconds = std::max<qint64>(s.totalSeconds, 1);
    s.lockedAppsCount = std::max<qint64>(s.lockedAppsCount, 0);
    s.blockedDomainsCount = std::max<qint64>(s.blockedDomainsCount, 0);
    s.focusScorePercent = std::clamp<qint64>(s.focusScorePercent, 0, 100);
    s.completedSessionsToday = std::max<qint64>(s.completedSessionsToday, 0);
    s.currentStreakDays = std::max<qint64>(s.currentStreakDays, 0);
    s.todayProductiveSeconds = atLeastZero(s.todayProductiveSeconds);
    return s;
}

double KestPomodoroLiveStatus::progress() const {
    // The floor of 1 is repeated here because the fields can be set without bounded(), and a total
    // of 0 would divide by zero.
    const double total = double(std::max<qint64>(totalSeconds, 1));
    // The share already done: 300 seconds left of 1500 gives 1 - 0.2 = 0.8. With 1800 left of 1500
    // the result would be -0.2 and is held at 0.
    return clampUnit(1.0 - double(remainingSeconds) / total, 0);
}
bool KestPomodoroLiveStatus::isFresh(const QDateTime& now, double maxAgeSeconds) const {
    return KestLiveStatus::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

// Writes every plain field, though the reader would accept most of them missing, and leaves out
// just the task and project texts that are empty optionals.
std::optional<QJsonObject> KestPomodoroLiveStatus::toJson() const {
    Writer w;
    w.put("timestamp", timestamp);
    w.put("senderPID", senderPID);
    w.put("isRunning", isRunning);
    w.put("isBreak", isBreak);
    w.put("sessionModeRaw", sessionModeRaw);
    w.put("remainingSeconds", remainingSeconds);
    w.put("totalSeconds", totalSeconds);
    w.put("currentIntention", currentIntention);
    w.opt("activeTaskID", activeTaskID);
    w.opt("activeTaskTitle", activeTaskTitle);
    w.opt("activeProjectName", activeProjectName);
    w.put("isShieldActive", isShieldActive);
    w.put("lockedAppsCount", lockedAppsCount);
    w.put("blockedDomainsCount", blockedDomainsCount);
    w.put("isStrictMode", isStrictMode);
    w.put("isAmbientPlaying", isAmbientPlaying);
    w.put("focusScorePercent", focusScorePercent);
    w.put("completedSessionsToday", completedSessionsToday);
    w.put("currentStreakDays", currentStreakDays);
    w.put("todayProductiveSeconds", todayProductiveSeconds);
    w.put("isDockedInsideKestTodo", isDockedInsideKestTodo);
    return w.result();
}

// Timestamp and sender are required, since freshness cannot be judged without them. The other
// plain fields keep the struct's defaults when missing or null, so a sender that knows fewer
// fields is still understood. A value that is present but of the wrong kind refuses the record all
// the same.
template <typename V>
std::optional<KestPomodoroLiveStatus> readKestPomodoroLiveStatus(const V& value) {
    Reader<V> r(value);
    KestPomodoroLiveStatus s;
    r.req("timestamp", s.timestamp);
    r.req("senderPID", s.senderPID);
    r.lenient("isRunning", s.isRunning);
    r.lenient("isBreak", s.isBreak);
    r.lenient("sessionModeRaw", s.sessionModeRaw);
    r.lenient("remainingSeconds", s.remainingSeconds);
    r.lenient("totalSeconds", s.totalSeconds);
    r.lenient("currentIntention", s.currentIntention);
    r.opt("activeTaskID", s.activeTaskID);
    r.opt("activeTaskTitle", s.activeTaskTitle);
    r.opt("activeProjectName", s.activeProjectName);
    r.lenient("isShieldActive", s.isShieldActive);
    r.lenient("lockedAppsCount", s.lockedAppsCount);
    r.lenient("blockedDomainsCount", s.blockedDomainsCount);
    r.lenient("isStrictMode", s.isStrictMode);
    r.lenient("isAmbientPlaying", s.isAmbientPlaying);
    r.lenient("focusScorePercent", s.focusScorePercent);
    r.lenient("completedSessionsToday", s.completedSessionsToday);
    r.lenient("currentStreakDays", s.currentStreakDays);
    r.lenient("todayProductiveSeconds", s.todayProductiveSeconds);
    r.lenient("isDockedInsideKestTodo", s.isDockedInsideKestTodo);
    // Does the work of finish() by hand, because the record must still pass through bounded()
    // before it is returned.
    if (!r.ok()) return std::nullopt;
    return s.bounded();
}
std::optional<KestPomodoroLiveStatus> KestPomodoroLiveStatus::fromJson(const QJsonValue& value) {
    return readKestPomodoroLiveStatus(value);
}
std::optional<KestPomodoroLiveStatus> KestPomodoroLiveStatus::fromJson(const KestSuiteJSON::Value& value) {
    return readKestPomodoroLiveStatus(value);
}
std::optional<KestPomodoroLiveStatus> KestPomodoroLiveStatus::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestPomodoroLiveStatus(*tree) : std::nullopt;
}

// --- KestScreenRect

KestScreenRect KestScreenRect::make(double x, double y, double width, double height) {
    // The position is kept as given, since a window may lie at negative coordinates on a desktop
    // with several screens. Width and height are raised to at least 0, and NaN becomes 0 for them
    // but not for the position.
    return {x, y, atLeastZero(width), atLeastZero(height)};
}

std::optional<QJsonObject> KestScreenRect::toJson() const {
    Writer w;
    w.put("x", x);
    w.put("y", y);
    w.put("width", width);
    w.put("height", height);
    return w.result();
}

// All four numbers are required and must be finite. The floor for width and height belongs to
// make() alone, so a decoded size can be negative.
template <typename V>
std::optional<KestScreenRect> readKestScreenRect(const V& value) {
    Reader<V> r(value);
    KestScreenRect rect;
    r.req("x", rect.x);
    r.req("y", rect.y);
    r.req("width", rect.width);
    r.req("height", rect.height);
    return finish(r, std::move(rect));
}
std::optional<KestScreenRect> KestScreenRect::fromJson(const QJsonValue& value) {
    return readKestScreenRect(value);
}
std::optional<KestScreenRect> KestScreenRect::fromJson(const KestSuiteJSON::Value& value) {
    return readKestScreenRect(value);
}
std::optional<KestScreenRect> KestScreenRect::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestScreenRect(*tree) : std::nullopt;
}

// --- KestTodoLiveStatus

KestTodoLiveStatus KestTodoLiveStatus::make(QDateTime timestamp, qint32 senderPID, qint64 openTodayCount,
                                            qint64 completedTodayCount, qint64 overdueCount, qint64 inProgressCount,
                                            qint64 plannedMinutesToday, qint64 dailyCapacityMinutes,
                                            std::optional<QString> nextBestTaskID,
                                            std::optional<QString> nextBestTaskTitle, qint64 nextBestTaskMinutes,
                                            std::optional<KestScreenRect> miniPanelFrame,
                                            std::optional<KestScreenRect> studioWindowFrame,
                                            bool isPomodoroDockedInside) {
    // Ends in bounded() for the same reason as the Pomodoro record: built and decoded values then
    // keep to one set of ranges.
    return KestTodoLiveStatus{std::move(timestamp),
                              senderPID,
                              openTodayCount,
                              completedTodayCount,
                              overdueCount,
                              inProgressCount,
                              plannedMinutesToday,
                              dailyCapacityMinutes,
                              std::move(nextBestTaskID),
                              std::move(nextBestTaskTitle),
                              nextBestTaskMinutes,
                              miniPanelFrame,
                              studioWindowFrame,
                              isPomodoroDockedInside}
        .bounded();
}

KestTodoLiveStatus KestTodoLiveStatus::bounded() const {
    KestTodoLiveStatus s = *this;
    // The pointers refer to the fields of the copy `s`, so the loop changes the copy and not this
    // record. A further count that must not be negative can be added to this list.
    for (qint64* count :
         {&s.openTodayCount, &s.completedTodayCount, &s.overdueCount, &s.inProgressCount, &s.plannedMinutesToday})
        *count = std::max<qint64>(*count, 0);
    // The daily capacity has a floor of 30 minutes, so it can be divided by; 0 or 10 becomes 30.
    s.dailyCapacityMinutes = std::max<qint64>(s.dailyCapacityMinutes, 30);
    // The floor of 5 holds even when there is no next task, so 5 minutes alone does not show that
    // a task is set; look at its ID or title for that.
    s.nextBestTaskMinutes = std::max<qint64>(s.nextBestTaskMinutes, 5);
    return s;
}

bool KestTodoLiveStatus::isFresh(const QDateTime& now, double maxAgeSeconds) const {
    return KestLiveStatus::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

std::optional<QJsonObject> KestTodoLiveStatus::toJson() const {
    Writer w;
    w.put("timestamp", timestamp);
    w.put("senderPID", senderPID);
    w.put("openTodayCount", openTodayCount);
    w.put("completedTodayCount", completedTodayCount);
    w.put("overdueCount", overdueCount);
    w.put("inProgressCount", inProgressCount);
    w.put("plannedMinutesToday", plannedMinutesToday);
    w.put("dailyCapacityMinutes", dailyCapacityMinutes);
    w.opt("nextBestTaskID", nextBestTaskID);
    w.opt("nextBestTaskTitle", nextBestTaskTitle);
    w.put("nextBestTaskMinutes", nextBestTaskMinutes);
    // A frame that is not known is left out. One that is present with a coordinate that is not
    // finite fails the whole status.
    w.opt("miniPanelFrame", miniPanelFrame);
    w.opt("studioWindowFrame", studioWindowFrame);
    w.put("isPomodoroDockedInside", isPomodoroDockedInside);
    return w.result();
}

// As in the Pomodoro reader, only timestamp and sender are required. Missing counts keep their
// defaults, and bounded() then has the last word, so a default below a floor would be raised as
// well.
template <typename V>
std::optional<KestTodoLiveStatus> readKestTodoLiveStatus(const V& value) {
    Reader<V> r(value);
    KestTodoLiveStatus s;
    r.req("timestamp", s.timestamp);
    r.req("senderPID", s.senderPID);
    r.lenient("openTodayCount", s.openTodayCount);
    r.lenient("completedTodayCount", s.completedTodayCount);
    r.lenient("overdueCount", s.overdueCount);
    r.lenient("inProgressCount", s.inProgressCount);
    r.lenient("plannedMinutesToday", s.plannedMinutesToday);
    r.lenient("dailyCapacityMinutes", s.dailyCapacityMinutes);
    r.opt("nextBestTaskID", s.nextBestTaskID);
    r.opt("nextBestTaskTitle", s.nextBestTaskTitle);
    r.lenient("nextBestTaskMinutes", s.nextBestTaskMinutes);
    // A frame may be missing or null, but one that is present needs all four of its numbers; half
    // a rectangle refuses the status.
    r.opt("miniPanelFrame", s.miniPanelFrame);
    r.opt("studioWindowFrame", s.studioWindowFrame);
    r.lenient("isPomodoroDockedInside", s.isPomodoroDockedInside);
    if (!r.ok()) return std::nullopt;
    return s.bounded();
}
std::optional<KestTodoLiveStatus> KestTodoLiveStatus::fromJson(const QJsonValue& value) {
    return readKestTodoLiveStatus(value);
}
std::optional<KestTodoLiveStatus> KestTodoLiveStatus::fromJson(const KestSuiteJSON::Value& value) {
    return readKestTodoLiveStatus(value);
}
std::optional<KestTodoLiveStatus> KestTodoLiveStatus::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestTodoLiveStatus(*tree) : std::nullopt;
}

// --- KestLiveActivityTile

KestLiveActivityTile KestLiveActivityTile::make(KestSuiteApp app, QDateTime timestamp, qint32 senderPID,
                                                QString titleEN, QString titleTR, QString primaryMetric,
                                                std::optional<QString> secondaryMetric, std::optional<double> progress,
                                                std::optional<QString> symbolName, Tone tone, qint64 priority) {
    // An empty progress stays empty and is not turned into 0, so a tile without progress stays
    // distinct from one that is just starting. A present value is held within 0 to 1, and NaN
    // becomes 0.
    if (progress) progress = clampUnit(*progress, 0);
    // Without a symbol of its own the tile takes the app's. The choice is made here, once, so the
    // stored field is a plain text; an empty text that was passed in counts as given and is kept.
    QString symbol = symbolName ? *symbolName : app.symbolName();
    return {app,
            std::move(timestamp),
            senderPID,
            std::move(titleEN),
            std::move(titleTR),
            std::move(primaryMetric),
            std::move(secondaryMetric),
            progress,
            std::move(symbol),
            tone,
            priority};
}

bool KestLiveActivityTile::isFresh(const QDateTime& now, double maxAgeSeconds) const {
    return KestLiveStatus::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

// The symbol is written as a plain field because make() has already settled it, while the second
// metric and the progress are left out when empty.
std::optional<QJsonObject> KestLiveActivityTile::toJson() const {
    Writer w;
    w.put("app", app);
    w.put("timestamp", timestamp);
    w.put("senderPID", senderPID);
    w.put("titleEN", titleEN);
    w.put("titleTR", titleTR);
    w.put("primaryMetric", primaryMetric);
    w.opt("secondaryMetric", secondaryMetric);
    w.opt("progress", progress);
    w.put("symbolName", symbolName);
    w.put("tone", tone);
    w.put("priority", priority);
    return w.result();
}

// The symbol is required here and no fallback to the app's symbol takes place, so a sender has to
// write the settled one. An app or tone name that is not known refuses the tile. Progress is taken
// as sent, without the 0 to 1 bound of make().
template <typename V>
std::optional<KestLiveActivityTile> readKestLiveActivityTile(const V& value) {
    Reader<V> r(value);
    KestLiveActivityTile t;
    r.req("app", t.app);
    r.req("timestamp", t.timestamp);
    r.req("senderPID", t.senderPID);
    r.req("titleEN", t.titleEN);
    r.req("titleTR", t.titleTR);
    r.req("primaryMetric", t.primaryMetric);
    r.opt("secondaryMetric", t.secondaryMetric);
    r.opt("progress", t.progress);
    r.req("symbolName", t.symbolName);
    r.req("tone", t.tone);
    r.req("priority", t.priority);
    return finish(r, std::move(t));
}
std::optional<KestLiveActivityTile> KestLiveActivityTile::fromJson(const QJsonValue& value) {
    return readKestLiveActivityTile(value);
}
std::optional<KestLiveActivityTile> KestLiveActivityTile::fromJson(const KestSuiteJSON::Value& value) {
    return readKestLiveActivityTile(value);
}
std::optional<KestLiveActivityTile> KestLiveActivityTile::fromJsonBytes(QByteArrayView bytes) {
    const std::optional<KestSuiteJSON::Value> tree = KestSuiteJSON::parse(bytes);
    return tree ? readKestLiveActivityTile(*tree) : std::nullopt;
}
