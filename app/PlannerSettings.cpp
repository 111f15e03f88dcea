/*
 * Carries the planner options and the week number switch between the program and QSettings.
 * Reading starts from the defaults and replaces a field only when its stored value passes that
 * field's own check, so one bad entry does not cost the others. Times are kept as text and the
 * other options as numbers, and each write ends with a sync.
 */
#include "PlannerSettings.h"

#include "TaskOptFrm.h"

#include <QSettings>
#include <QTime>
#include <algorithm>

namespace tolmeca {

namespace {

// Stored values are found by these names; under a changed name an old value counts as missing and
// the default comes back.
const QString WeekStartKey = QStringLiteral("planner/weekStart");
const QString WeekEndKey = QStringLiteral("planner/weekEnd");
const QString DayStartKey = QStringLiteral("planner/dayStart");
const QString DayEndKey = QStringLiteral("planner/dayEnd");
const QString ScaleKey = QStringLiteral("planner/scale");
const QString WeekNumbersKey = QStringLiteral("planner/weekNumbers");

// The options record is packed, so its fields go in and out by value.
std::uint8_t ReadWeekday(QSettings& settings, const QString& key, std::uint8_t fallback)
{
    bool ok = false;
    // A missing or non-numeric value leaves ok false. With a number, 0 to 6 pass, while 7 or -1
    // give the fallback.
    const int value = settings.value(key).toInt(&ok);
    return ok && value >= 0 && value <= 6 ? static_cast<std::uint8_t>(value) : fallback;
}

TDateTime ReadTime(QSettings& settings, const QString& key, TDateTime fallback)
{
    // "08:30:00" becomes EncodeTime(8, 30, 0, 0); an empty text or "25:00:00" is not a valid time
    // and gives the fallback.
    const QTime value = QTime::fromString(settings.value(key).toString(), QStringLiteral("HH:mm:ss"));
    return value.isValid() ? EncodeTime(value.hour(), value.minute(), value.second(), 0) : fallback;
}

QString TimeText(TDateTime time)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    // The milliseconds are dropped, as the stored format ends at seconds.
    DecodeTime(time, hour, minute, second, msec);
    return QTime(hour, minute, second).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

TPlannerOptions ReadPlannerOptions(QSettings& settings)
{
    TPlannerOptions options = DefaultPlannerOptions();
    options.WeekStart = ReadWeekday(settings, WeekStartKey, options.WeekStart);
    options.WeekEnd = ReadWeekday(settings, WeekEndKey, options.WeekEnd);
    options.DayStart = ReadTime(settings, DayStartKey, options.DayStart);
    options.DayEnd = ReadTime(settings, DayEndKey, options.DayEnd);
    bool ok = false;
    const int scale = settings.value(ScaleKey).toInt(&ok);
    // Only a scale listed in ScaleValues is taken, so a number between two of them leaves the
    // default standing.
    if (ok && std::find(ScaleValues.begin(), ScaleValues.end(), scale) != ScaleValues.end())
        options.Scale = static_cast<std::uint8_t>(scale);
    return options;
}

void WritePlannerOptions(QSettings& settings, const TPlannerOptions& options)
{
    settings.setValue(WeekStartKey, options.WeekStart);
    settings.setValue(WeekEndKey, options.WeekEnd);
    settings.setValue(DayStartKey, TimeText(options.DayStart));
    settings.setValue(DayEndKey, TimeText(options.DayEnd));
    settings.setValue(ScaleKey, options.Scale);
    // Writes the values out now instead of leaving it to QSettings to do so later.
    settings.sync();
}

bool ReadWeekNumbers(QSettings& settings)
{
    // Compared as text because a bool set in this session and one read back from a text file both
    // give "true" or "false" here. Anything else, such as "1" or no value, means the default.
    const QString value = settings.value(WeekNumbersKey).toString();
    if (value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("false"))
        return false;
    return DefaultWeekNumbers;
}

void WriteWeekNumbers(QSettings& settings, bool shown)
{
    settings.setValue(WeekNumbersKey, shown);
    settings.sync();
}

} // namespace tolmeca
