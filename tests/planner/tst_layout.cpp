/*
 * Checks how a TPlanner turns a view type, a date and its options into a grid: column and row
 * counts, header and label texts, column widths, and the way back from a cell to a date or time.
 * Qt Test calls init() before and cleanup() after each data row, so a case starts with a fresh
 * planner in a shown window. The tests drive it through its setters or buttons, then read the
 * grid. Day columns start at column 2 and time rows at row 1, behind two label columns and a
 * header row. Errors recorded meanwhile make cleanup() fail the case.
 */
#include "CompareExact.h"
#include "Conversions.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "MessageRecorder.h"
#include "PlannerComp.h"
#include "DateFormatScope.h"
#include "TestMain.h"

#include <QTest>
#include <QToolButton>
#include <memory>

using namespace tolmeca;

// QCOMPARE treats doubles as equal within a relative 1e-12, which at these
// day numbers hides a whole millisecond; dates and times must match exactly.
namespace {

// Dates are day numbers counted from day 0, a Saturday. This one is 36507, which leaves 2 when
// divided by 7, so it shares its weekday with day 2, a Monday. The tests reach other days by
// adding whole days: Mon13 + 6 is Sunday the 19th.
const TDateTime Mon13 = EncodeDate(1999, 12, 13);
const TDateTime Wed15 = EncodeDate(1999, 12, 15);

// Starts from the defaults, so DayStart and DayEnd stay as they are. Nothing is checked here,
// which lets refusedOptionsChangeNothing() build options the planner must reject. Arguments have
// to fit in 0 to 255, since the casts would wrap a larger one: 256 would become 0.
TPlannerOptions Options(int weekStart, int weekEnd, int scale = 15)
{
    TPlannerOptions o = DefaultPlannerOptions();
    o.WeekStart = static_cast<std::uint8_t>(weekStart);
    o.WeekEnd = static_cast<std::uint8_t>(weekEnd);
    o.Scale = static_cast<std::uint8_t>(scale);
    return o;
}

// Splits minutes since midnight into hours and minutes: 555 gives 9 and 15, so 9:15. The argument
// must stay below 1440 to remain within one day; timeLabels() reaches 1435 at most, in the last
// row at 5 minutes.
TDateTime Minutes(int minutes)
{
    return EncodeTime(minutes / 60, minutes % 60, 0, 0);
}

// Lets a data row choose what updateEventSeesTheOldLayout() does to the planner, since the step
// itself cannot be stored in a table column.
enum Action { StepBack, StepForward, SwitchView, NewOptions, Resize };

// A copy of the layout as it stands while OnUpdatePlanner runs. The values must be taken inside
// the handler, because the planner has moved on to its new layout by the time the test compares
// them.
struct UpdateSeen
{
    TUpdatePlannerMode Mode;
    TDateTime ViewDate;
    int ColCount;
    int RowCount;
};

} // namespace

// QTest::addColumn and QFETCH carry values by their meta-type, so a type used as a table column
// has to be declared here, at global scope and ahead of its first use.
Q_DECLARE_METATYPE(TPlannerType)
Q_DECLARE_METATYPE(TUpdatePlannerMode)
Q_DECLARE_METATYPE(TPlannerOptions)
Q_DECLARE_METATYPE(Action)

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test treats the private slots as tests, apart from reserved names such as init and
    // cleanup. A slot ending in _data fills the table for the slot of the same name, which then
    // runs once per row, so the two names must stay in step.
    void init();
    void cleanup();

    void dayIndexAndName_data();
    void dayIndexAndName();
    void weekStartDate_data();
    void weekStartDate();
    void weekStartDateStaysInTheDatesWeek();
    void weekDayCount_data();
    void weekDayCount();
    void defaultOptions();

    void gridSetup_data();
    void gridSetup();
    void timeLabels_data();
    void timeLabels();
    void timeToCell_data();
    void timeToCell();
    void columnFit_data();
    void columnFit();
    void refreshWidths_data();
    void refreshWidths();
    void designingKeepsDefaultWidths_data();
    void designingKeepsDefaultWidths();
    void updateEventSeesTheOldLayout_data();
    void updateEventSeesTheOldLayout();
    void refusedOptionsChangeNothing_data();
    void refusedOptionsChangeNothing();
    void headersReadBackUnderDateFormats_data();
    void headersReadBackUnderDateFormats();
    void nonSlotCellsDoNotParse_data();
    void nonSlotCellsDoNotParse();
    void anyGridSizeLaysOut_data();
    void anyGridSizeLaysOut();

private:
    bool SetClientWidth(int width);
    void CheckDayHeaders();

    // Errors reaching the message loop are recorded, never shown in a box.
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child widget, so it is never deleted on its own and is only valid
    // between init() and cleanup().
    TPlanner* m_planner = nullptr;
    std::unique_ptr<DateFormatScope> m_dates;
};

// The recorder is created before the window, so that an error raised while the planner is built,
// loaded or first shown is already caught. Tests start from the daily view with default options
// and may change anything, as nothing built here is kept for the next case.
void TestLayout::init()
{
    m_dates = std::make_unique<DateFormatScope>();
    m_messages = std::make_unique<MessageRecorder>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 400);
    m_planner = new TPlanner(m_window.get());
    m_planner->setGeometry(0, 0, 600, 300);
    // As a form does: the view is written before the planner is loaded and shown.
    m_planner->SetPlannerType(ptDaily);
    m_planner->Loaded();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The window goes first, while the recorder still listens, so errors raised during destruction
// count too. The texts are copied before the recorder is released, and the check comes last
// because a failing QVERIFY2 returns at once and would skip any clean-up after it.
void TestLayout::cleanup()
{
    m_window.reset();
    m_planner = nullptr;
    m_dates.reset();
    const QStringList messages = m_messages->Texts();
    m_messages.reset();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
}

// Corrects the control's width by the amount the client area misses the target: a client of 580 in
// a control of 600 gives 600 + 524 - 580 = 544 for a target of 524. A resize can change what the
// scroll bar takes, hence up to four tries. Returns false if the width is still not met, so
// callers must check the result.
bool TestLayout::SetClientWidth(int width)
{
    // The frame and the scroll bar take their share; aim until the client
    // area itself is as wide as asked.
    for (int i = 0; i < 4 && m_planner->ClientWidth() != width; ++i)
        m_planner->resize(m_planner->width() + width - m_planner->ClientWidth(), m_planner->height());
    return m_planner->ClientWidth() == width;
}

// Column 2 must show the view date's day and each further column the next day, both as header text
// and as the date read back by ColDate(). The expectation is built from ViewDate(), so it holds
// for whatever date is shown. DateOf() drops a time of day, which headers cannot carry.
void TestLayout::CheckDayHeaders()
{
    for (int c = 2; c < m_planner->ColCount(); ++c) {
        const TDateTime day = DateOf(m_planner->ViewDate()) + (c - 2);
        QCOMPARE(m_planner->Cells(c, 0), DateToStr(day) + QLatin1Char(' ') + DayName(day));
        COMPARE_EXACT(m_planner->ColDate(c), day);
    }
}

void TestLayout::dayIndexAndName_data()
{
    QTest::addColumn<TDateTime>("date");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");

    // Days 0 to 2 pin the weekday count to the start of the calendar, with the index running from
    // Monday 0 to Sunday 6.
    QTest::newRow("day 0 is a Saturday") << 0.0 << 5 << "Sat";
    QTest::newRow("day 1 is a Sunday") << 1.0 << 6 << "Sun";
    QTest::newRow("day 2 is a Monday") << 2.0 << 0 << "Mon";
    QTest::newRow("Mon 13 Dec 1999") << Mon13 << 0 << "Mon";
    QTest::newRow("Wed 15 Dec 1999 at noon") << Wed15 + 0.5 << 2 << "Wed";
    QTest::newRow("Thu 16 Dec 1999") << Mon13 + 3 << 3 << "Thu";
    QTest::newRow("Fri 17 Dec 1999") << Mon13 + 4 << 4 << "Fri";
    QTest::newRow("Sun 19 Dec 1999") << Mon13 + 6 << 6 << "Sun";
    QTest::newRow("day -1, Fri 29 Dec 1899") << -1.0 << 4 << "Fri";
    // Before day 0, rounding direction matters: truncating -1.5 gives day -1, a Friday, while
    // rounding down would give day -2, a Thursday.
    QTest::newRow("-1.5 truncates to day -1") << -1.5 << 4 << "Fri";
}

void TestLayout::dayIndexAndName()
{
    QFETCH(TDateTime, date);
    QFETCH(int, index);
    QFETCH(QString, name);
    QCOMPARE(int(DayIndex(date)), index);
    QCOMPARE(DayName(date), name);
}

// The result may lie after the date given. The week is the one from Monday to Sunday around the
// date, and the start day is picked inside it: for a Sunday start, Monday the 13th gives Sunday
// the 19th, not the 12th.
void TestLayout::weekStartDate_data()
{
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<TDateTime>("date");
    QTest::addColumn<TDateTime>("expected");

    QTest::newRow("Mon start, Wed date") << 0 << Wed15 << Mon13;
    QTest::newRow("Wed start, Wed date") << 2 << Wed15 << Wed15;
    QTest::newRow("Wed start, Mon date: two days later") << 2 << Mon13 << Wed15;
    QTest::newRow("Sun start, Mon date: six days later") << 6 << Mon13 << Mon13 + 6;
    QTest::newRow("Sun start, Sun date") << 6 << Mon13 + 6 << Mon13 + 6;
    QTest::newRow("time of day kept") << 0 << Wed15 + 0.5 << Mon13 + 0.5;
}

void TestLayout::weekStartDate()
{
    QFETCH(int, weekStart);
    QFETCH(TDateTime, date);
    QFETCH(TDateTime, expected);
    const TDateTime result = WeekStartDate(date, static_cast<std::uint8_t>(weekStart));
    COMPARE_EXACT(result, expected);
    // Applying the function to its own result must change nothing, otherwise a view would drift
    // each time its date was set again.
    COMPARE_EXACT(WeekStartDate(result, static_cast<std::uint8_t>(weekStart)), result);
}

void TestLayout::weekStartDateStaysInTheDatesWeek()
{
    // Whatever the week start, the first shown day is that weekday of the
    // date's own Monday-to-Sunday week.
    for (int weekStart = 0; weekStart <= 6; ++weekStart) {
        // Offsets -7 to 13 cover three whole weeks, so with seven week starts 147 pairs are
        // checked, including dates on both sides of the chosen start day.
        for (int offset = -7; offset < 14; ++offset) {
            const TDateTime date = Mon13 + offset;
            // Subtracting the weekday index leads back to Monday: for Wednesday the 15th the index
            // is 2, giving the 13th.
            const TDateTime monday = date - DayIndex(date);
            COMPARE_EXACT(WeekStartDate(date, static_cast<std::uint8_t>(weekStart)), monday + weekStart);
        }
    }
}

// Both ends are counted, and an end before the start wraps over Sunday. Saturday to Tuesday is 1 -
// 5 + 7 + 1 = 4 days, Tuesday to Monday 0 - 1 + 7 + 1 = 7.
void TestLayout::weekDayCount_data()
{
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<int>("weekEnd");
    QTest::addColumn<int>("expected");

    QTest::newRow("Monday to Friday") << 0 << 4 << 5;
    QTest::newRow("equal ends") << 3 << 3 << 1;
    QTest::newRow("Saturday to Tuesday") << 5 << 1 << 4;
    QTest::newRow("Tuesday to Monday") << 1 << 0 << 7;
    QTest::newRow("Monday to Sunday") << 0 << 6 << 7;
    QTest::newRow("Sunday to Monday") << 6 << 0 << 2;
}

void TestLayout::weekDayCount()
{
    QFETCH(int, weekStart);
    QFETCH(int, weekEnd);
    QFETCH(int, expected);
    QCOMPARE(WeekDayCount(Options(weekStart, weekEnd)), expected);
}

void TestLayout::defaultOptions()
{
    const TPlannerOptions o = DefaultPlannerOptions();
    QCOMPARE(int(o.WeekStart), 0);
    QCOMPARE(int(o.WeekEnd), 4);
    // The working day is held as fractions of a day, 8:00 and 17:30. The paint tests rely on these
    // same limits.
    COMPARE_EXACT(o.DayStart, 8.0 / 24.0);
    COMPARE_EXACT(o.DayEnd, 17.5 / 24.0);
    QCOMPARE(int(o.Scale), 15);
    QVERIFY(m_planner->PlannerOptions() == o);
}

void TestLayout::gridSetup_data()
{
    QTest::addColumn<TPlannerType>("view");
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<int>("weekEnd");
    QTest::addColumn<int>("colCount");

    // Expected columns are the two label columns plus the days shown: one day for the daily view
    // whatever the week options say, and 7 + 2 = 9 for Tuesday to Monday.
    QTest::newRow("daily") << ptDaily << 0 << 4 << 3;
    QTest::newRow("weekly, Monday to Friday") << ptWeekly << 0 << 4 << 7;
    QTest::newRow("weekly, one day") << ptWeekly << 2 << 2 << 3;
    QTest::newRow("weekly, Tuesday to Monday") << ptWeekly << 1 << 0 << 9;
}

void TestLayout::gridSetup()
{
    QFETCH(TPlannerType, view);
    QFETCH(int, weekStart);
    QFETCH(int, weekEnd);
    QFETCH(int, colCount);

    m_planner->SetOptions(Options(weekStart, weekEnd));
    // From two columns, where two fixed columns are refused until the count
    // has grown; a wide label column must not survive the set-up.
    m_planner->SetColCount(2);
    m_planner->SetColWidths(0, 80);
    QVERIFY_THROWS_NO_EXCEPTION(m_planner->SetPlannerType(view));

    QCOMPARE(m_planner->PlannerType(), view);
    QCOMPARE(m_planner->ColCount(), colCount);
    // At the default 15 minutes a day has 24 * 4 = 96 slots, and the header row makes 97.
    QCOMPARE(m_planner->RowCount(), 97);
    QCOMPARE(m_planner->FixedCols(), 2);
    QCOMPARE(m_planner->FixedRows(), 1);
    QCOMPARE(m_planner->DefaultRowHeight(), 16);
    QCOMPARE(m_planner->DefaultColWidth(), 25);
    QCOMPARE(m_planner->ColWidths(0), 25);
    QCOMPARE(m_planner->ColWidths(1), 25);
    // Options() belongs to the grid and is separate from PlannerOptions(). Setting up a view must
    // leave exactly the six lowest bits set.
    QCOMPARE(m_planner->Options().Bits(), 63u);
    QCOMPARE(m_planner->Cells(0, 0), QString());
    QCOMPARE(m_planner->Cells(1, 0), QString());
    CheckDayHeaders();
}

// A row count is 1440 / scale + 1, such as 1440 / 5 + 1 = 289, and there are 60 / scale minute
// labels, which repeat every hour. Minutes are written without a leading zero, so five past is
// ":5".
void TestLayout::timeLabels_data()
{
    QTest::addColumn<TPlannerType>("view");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("minuteLabels");

    const struct
    {
        int scale;
        int rows;
        QStringList labels;
    } scales[] = {
        {5, 289, {":00", ":5", ":10", ":15", ":20", ":25", ":30", ":35", ":40", ":45", ":50", ":55"}},
        {6, 241, {":00", ":6", ":12", ":18", ":24", ":30", ":36", ":42", ":48", ":54"}},
        {10, 145, {":00", ":10", ":20", ":30", ":40", ":50"}},
        {15, 97, {":00", ":15", ":30", ":45"}},
        {30, 49, {":00", ":30"}},
        {60, 25, {":00"}},
    };
    // The labels must not depend on the view, so each scale is run in both, making twelve rows.
    for (const auto& s : scales) {
        for (TPlannerType view : {ptDaily, ptWeekly}) {
            const char* name = view == ptDaily ? "daily" : "weekly";
            QTest::addRow("%s, %d minutes", name, s.scale) << view << s.scale << s.rows << s.labels;
        }
    }
}

void TestLayout::timeLabels()
{
    QFETCH(TPlannerType, view);
    QFETCH(int, scale);
    QFETCH(int, rows);
    QFETCH(QStringList, minuteLabels);

    m_planner->SetPlannerType(view);
    m_planner->SetOptions(Options(0, 4, scale));

    QCOMPARE(m_planner->RowCount(), rows);
    // Row 38 at 15 minutes stands for 37 * 15 = 555 minutes: hour 9, and label 37 % 4 = 1, which
    // is ":15". The hour text is present in each row of the hour, even though painting shows it
    // only once.
    for (int r = 1; r < rows; ++r) {
        const int minutes = (r - 1) * scale;
        QCOMPARE(m_planner->Cells(0, r), QString::number(minutes / 60));
        QCOMPARE(m_planner->Cells(1, r), minuteLabels.at((r - 1) % minuteLabels.size()));
        COMPARE_EXACT(m_planner->RowTime(r), Minutes(minutes));
        // The way back must land on the same row. TimeToCell() moves times inside a slot to the
        // next row, so the slightest rounding excess in date plus time would show up here as r +
        // 1.
        QCOMPARE(m_planner->TimeToCell(Mon13 + Minutes(minutes)).Row, r);
    }
    QCOMPARE(m_planner->Cells(0, rows - 1), QStringLiteral("23"));
}

// A time on a slot boundary belongs to that row, and one inside a slot goes to the row after it:
// 9:00 is 9 * 4 + 1 = 37 and 9:10 is 38. Seconds do not count as being inside.
void TestLayout::timeToCell_data()
{
    QTest::addColumn<TDateTime>("dateTime");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");

    const TDateTime fri17 = Mon13 + 4, sat18 = Mon13 + 5, sun12 = Mon13 - 1;
    QTest::newRow("Wed 9:00, on a slot boundary") << Wed15 + EncodeTime(9, 0, 0, 0) << 4 << 37;
    QTest::newRow("Wed 9:10, inside a slot") << Wed15 + EncodeTime(9, 10, 0, 0) << 4 << 38;
    QTest::newRow("Wed 9:00:30, seconds ignored") << Wed15 + EncodeTime(9, 0, 30, 0) << 4 << 37;
    // The last row is 96, so times after 23:45 yield 97, a row the grid does not have. Users of
    // TimeToCell() have to expect that.
    QTest::newRow("Fri 23:50, one past the last row") << fri17 + EncodeTime(23, 50, 0, 0) << 6 << 97;
    QTest::newRow("Fri 23:59") << fri17 + EncodeTime(23, 59, 0, 0) << 6 << 97;
    // A day outside the view gives column -1, while the row is still worked out from the time
    // alone.
    QTest::newRow("Sat 9:00, not shown") << sat18 + EncodeTime(9, 0, 0, 0) << -1 << 37;
    QTest::newRow("Sun 12 Dec 0:00, before the week") << sun12 << -1 << 1;
    QTest::newRow("Mon 0:00, the first slot") << Mon13 << 2 << 1;
    QTest::newRow("Mon 0:01, inside the first slot") << Mon13 + EncodeTime(0, 1, 0, 0) << 2 << 2;
}

void TestLayout::timeToCell()
{
    QFETCH(TDateTime, dateTime);
    QFETCH(int, col);
    QFETCH(int, row);

    m_planner->SetPlannerType(ptWeekly);
    m_planner->SetDate(Wed15);
    // Confirms that the weekly view has moved from Wednesday to Monday the 13th, since the
    // expected columns count from there: Monday is 2, Wednesday 4, Friday 6.
    COMPARE_EXACT(m_planner->ViewDate(), Mon13);
    const TCellCoord cell = m_planner->TimeToCell(dateTime);
    QCOMPARE(cell.Col, col);
    QCOMPARE(cell.Row, row);
}

// A day column gets the client width less 50 for the labels and one pixel of line per column,
// divided by the days and rounded down. For 524 and five days that is (524 - 50 - 7) / 5 = 93.
// When the labels and lines use up the width, as at 53 for the daily view or at 40, the result is
// held at 0.
void TestLayout::columnFit_data()
{
    QTest::addColumn<TPlannerType>("view");
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<int>("weekEnd");
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<int>("dayWidth");

    QTest::newRow("weekly defaults, 524 pixels") << ptWeekly << 0 << 4 << 524 << 93;
    QTest::newRow("weekly, one day takes all") << ptWeekly << 3 << 3 << 524 << 471;
    QTest::newRow("weekly, whole week") << ptWeekly << 0 << 6 << 524 << 66;
    QTest::newRow("weekly, Saturday to Tuesday") << ptWeekly << 5 << 1 << 524 << 117;
    QTest::newRow("weekly, narrower than its labels") << ptWeekly << 0 << 4 << 40 << 0;
    QTest::newRow("daily, 524 pixels") << ptDaily << 0 << 4 << 524 << 471;
    QTest::newRow("daily, labels and lines only") << ptDaily << 0 << 4 << 53 << 0;
    QTest::newRow("daily, narrower than its labels") << ptDaily << 0 << 4 << 40 << 0;
}

void TestLayout::columnFit()
{
    QFETCH(TPlannerType, view);
    QFETCH(int, weekStart);
    QFETCH(int, weekEnd);
    QFETCH(int, clientWidth);
    QFETCH(int, dayWidth);

    m_planner->SetOptions(Options(weekStart, weekEnd));
    m_planner->SetPlannerType(view);
    QVERIFY(SetClientWidth(clientWidth));

    auto checkWidths = [&] {
        QCOMPARE(m_planner->ColWidths(0), 25);
        QCOMPARE(m_planner->ColWidths(1), 25);
        for (int c = 2; c < m_planner->ColCount(); ++c)
            QCOMPARE(m_planner->ColWidths(c), dayWidth);
    };
    checkWidths();
    // A failed QCOMPARE inside the lambda returns from the lambda only, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;

    // The division leaves less than one pixel per day column unused.
    const int days = m_planner->ColCount() - 2;
    // For five days at 524 this is 50 + 5 * 93 + 7 = 522, leaving 2 pixels, fewer than the five
    // days.
    const int used = 50 + days * dayWidth + m_planner->ColCount() * m_planner->GridLineWidth();
    // With day columns of width 0 the labels alone may be wider than the client area, so the bound
    // would not hold.
    if (dayWidth > 0) {
        QVERIFY(used <= clientWidth);
        QVERIFY(clientWidth - used < days);
    }

    // The same fit follows a fresh set-up at this width.
    m_planner->SetColWidths(2, 1);
    // Setting the type already in use must still lay the grid out again. Width 1 matches no
    // expected result, so a column left alone would be noticed.
    m_planner->SetPlannerType(view);
    checkWidths();
}

// A refresh refits the day columns in the weekly view only; the daily view keeps the width it had.
// Three weekdays at 524 give (524 - 50 - 5) / 3 = 156.
void TestLayout::refreshWidths_data()
{
    QTest::addColumn<TPlannerType>("view");
    QTest::addColumn<bool>("newOptions");
    QTest::addColumn<int>("colCount");
    QTest::addColumn<int>("dayWidth");

    QTest::newRow("daily, new date keeps the width") << ptDaily << false << 3 << 100;
    QTest::newRow("daily, new options keep the width") << ptDaily << true << 3 << 100;
    QTest::newRow("weekly, new date refits") << ptWeekly << false << 7 << 93;
    QTest::newRow("weekly, three weekdays refit") << ptWeekly << true << 5 << 156;
}

void TestLayout::refreshWidths()
{
    QFETCH(TPlannerType, view);
    QFETCH(bool, newOptions);
    QFETCH(int, colCount);
    QFETCH(int, dayWidth);

    m_planner->SetPlannerType(view);
    QVERIFY(SetClientWidth(524));
    // 100 differs from any fitted width expected here, which tells a kept width from a refitted
    // one.
    for (int c = 2; c < m_planner->ColCount(); ++c)
        m_planner->SetColWidths(c, 100);

    QList<TUpdatePlannerMode> modes;
    // Attached after the preparation, so that the list holds the modes of the tested change alone;
    // exactly one umRefresh is expected.
    m_planner->OnUpdatePlanner = [&](QObject*, TUpdatePlannerMode mode) { modes.append(mode); };
    if (newOptions)
        m_planner->SetOptions(Options(0, 2, 30));
    else
        m_planner->SetDate(Wed15 + 7);

    QCOMPARE(modes, QList<TUpdatePlannerMode>{umRefresh});
    QCOMPARE(m_planner->ColCount(), colCount);
    for (int c = 2; c < colCount; ++c)
        QCOMPARE(m_planner->ColWidths(c), dayWidth);
}

void TestLayout::designingKeepsDefaultWidths_data()
{
    QTest::addColumn<TPlannerType>("view");
    QTest::newRow("daily") << ptDaily;
    QTest::newRow("weekly") << ptWeekly;
}

void TestLayout::designingKeepsDefaultWidths()
{
    QFETCH(TPlannerType, view);

    // Design mode has to be on before the view is set, so that the set-up itself already runs
    // without fitting. The resize and refresh modes, which fit columns at run time, are then
    // called directly and must leave the default 25 everywhere.
    m_planner->SetDesigning(true);
    m_planner->SetPlannerType(view);
    QVERIFY(SetClientWidth(524));
    m_planner->UpdatePlanner(umResize);
    m_planner->UpdatePlanner(umRefresh);
    for (int c = 0; c < m_planner->ColCount(); ++c)
        QCOMPARE(m_planner->ColWidths(c), 25);
}

void TestLayout::updateEventSeesTheOldLayout_data()
{
    QTest::addColumn<TPlannerType>("view");
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<int>("weekEnd");
    QTest::addColumn<Action>("action");
    QTest::addColumn<TUpdatePlannerMode>("mode");
    QTest::addColumn<TDateTime>("viewDate");
    QTest::addColumn<int>("colCount");
    QTest::addColumn<int>("rowCount");

    // Every planner starts on Wed 15 Dec 1999; the weekly view moves that to
    // its week start. New options are Wednesday to Friday at 30 minutes.
    QTest::newRow("daily step back") << ptDaily << 0 << 4 << StepBack << umPrior << Wed15 - 1 << 3 << 97;
    QTest::newRow("daily step forward") << ptDaily << 0 << 4 << StepForward << umNext << Wed15 + 1 << 3 << 97;
    QTest::newRow("weekly step forward") << ptWeekly << 0 << 4 << StepForward << umNext << Mon13 + 7 << 7 << 97;
    // A Saturday start moves Wednesday the 15th to Saturday the 18th, and one week back is the
    // 11th, which is Mon13 - 2. A weekly step is always seven days, even when only two are shown.
    QTest::newRow("weekly step back, two weekdays") << ptWeekly << 5 << 6 << StepBack << umPrior << Mon13 - 2 << 4
                                                    << 97;
    QTest::newRow("weekly to daily keeps the week start") << ptWeekly << 0 << 4 << SwitchView << umInit << Mon13 << 3
                                                          << 97;
    QTest::newRow("daily to weekly goes to the week start") << ptDaily << 0 << 4 << SwitchView << umInit << Mon13
                                                            << 7 << 97;
    // The view date was Monday the 13th; a Wednesday start moves it to the 15th of the same week.
    // Three days make 5 columns, and 48 half hours plus the header make 49 rows.
    QTest::newRow("weekly, new options") << ptWeekly << 0 << 4 << NewOptions << umRefresh << Wed15 << 5 << 49;
    QTest::newRow("daily, new options") << ptDaily << 0 << 4 << NewOptions << umRefresh << Wed15 << 3 << 49;
    QTest::newRow("weekly resize") << ptWeekly << 0 << 4 << Resize << umResize << Mon13 << 7 << 97;
}

void TestLayout::updateEventSeesTheOldLayout()
{
    QFETCH(TPlannerType, view);
    QFETCH(int, weekStart);
    QFETCH(int, weekEnd);
    QFETCH(Action, action);
    QFETCH(TUpdatePlannerMode, mode);
    QFETCH(TDateTime, viewDate);
    QFETCH(int, colCount);
    QFETCH(int, rowCount);

    m_planner->SetOptions(Options(weekStart, weekEnd));
    m_planner->SetPlannerType(view);
    m_planner->SetDate(Wed15);
    // Taken after the preparation, as SetDate() in the weekly view may already have moved the date
    // to the week start.
    const UpdateSeen before{mode, m_planner->ViewDate(), m_planner->ColCount(), m_planner->RowCount()};

    QList<UpdateSeen> seen;
    // The event must come before the planner changes anything, so the handler records what the
    // planner reports at that moment. Being attached only now, it misses the updates of the
    // preparation.
    m_planner->OnUpdatePlanner = [&](QObject* sender, TUpdatePlannerMode m) {
        QCOMPARE(sender, static_cast<QObject*>(m_planner));
        seen.append({m, m_planner->ViewDate(), m_planner->ColCount(), m_planner->RowCount()});
    };
    switch (action) {
    case StepBack:
        QVERIFY(m_planner->PrevButton());
        QTest::mouseClick(m_planner->PrevButton(), Qt::LeftButton);
        break;
    case StepForward:
        QVERIFY(m_planner->NextButton());
        QTest::mouseClick(m_planner->NextButton(), Qt::LeftButton);
        break;
    case SwitchView:
        m_planner->SetPlannerType(view == ptDaily ? ptWeekly : ptDaily);
        break;
    case NewOptions:
        m_planner->SetOptions(Options(2, 4, 30));
        break;
    case Resize:
        m_planner->resize(m_planner->width() + 40, m_planner->height());
        break;
    }

    // One action raises one event, and this has to be checked before seen[0] is read, since an
    // empty list has no first element.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].Mode, mode);
    COMPARE_EXACT(seen[0].ViewDate, before.ViewDate);
    QCOMPARE(seen[0].ColCount, before.ColCount);
    QCOMPARE(seen[0].RowCount, before.RowCount);

    COMPARE_EXACT(m_planner->ViewDate(), viewDate);
    QCOMPARE(m_planner->ColCount(), colCount);
    QCOMPARE(m_planner->RowCount(), rowCount);
    CheckDayHeaders();
}

// The second column is the offending value, which the error message must name. 45 and 120 divide a
// day evenly, into 32 and 12 slots, and are refused all the same, so dividing the day is not
// enough for a scale to be valid.
void TestLayout::refusedOptionsChangeNothing_data()
{
    QTest::addColumn<TPlannerOptions>("options");
    QTest::addColumn<int>("named");

    QTest::newRow("week start 7") << Options(7, 4) << 7;
    QTest::newRow("week end 7") << Options(0, 7) << 7;
    QTest::newRow("scale 0") << Options(0, 4, 0) << 0;
    QTest::newRow("scale 7") << Options(0, 4, 7) << 7;
    QTest::newRow("scale 45") << Options(0, 4, 45) << 45;
    QTest::newRow("scale 120") << Options(0, 4, 120) << 120;
}

void TestLayout::refusedOptionsChangeNothing()
{
    QFETCH(TPlannerOptions, options);
    QFETCH(int, named);

    m_planner->SetPlannerType(ptWeekly);
    m_planner->SetDate(Wed15);
    QVERIFY(SetClientWidth(524));
    const TPlannerOptions before = m_planner->PlannerOptions();
    int updates = 0;
    // Counts events to show that options are checked before the update is announced; a handler
    // must not hear of a change that is then refused.
    m_planner->OnUpdatePlanner = [&](QObject*, TUpdatePlannerMode) { ++updates; };

    try {
        m_planner->SetOptions(options);
        QFAIL("the options were accepted");
    } catch (const Exception& e) {
        QVERIFY2(e.Message().contains(QString::number(named)), qPrintable(e.Message()));
    }
    QVERIFY(m_planner->PlannerOptions() == before);
    QCOMPARE(updates, 0);
    COMPARE_EXACT(m_planner->ViewDate(), Mon13);
    QCOMPARE(m_planner->ColCount(), 7);
    QCOMPARE(m_planner->RowCount(), 97);
    // Column 6 is Friday, the last day, still at the width fitted for five days at 524 pixels.
    QCOMPARE(m_planner->ColWidths(6), 93);
}

void TestLayout::headersReadBackUnderDateFormats_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<TPlannerType>("view");
    QTest::addColumn<int>("weekEnd");
    QTest::addColumn<TDateTime>("date");
    QTest::addColumn<QString>("firstHeader");

    QTest::newRow("day.month.year, daily") << "dd.MM.yyyy" << ptDaily << 4 << Mon13 << "13.12.1999 Mon";
    QTest::newRow("day.month.year, weekly") << "dd.MM.yyyy" << ptWeekly << 4 << Wed15 << "13.12.1999 Mon";
    // The week runs from 27 December to 2 January, so its headers cross into 2000. Years are
    // expected in full even though the pattern has two digits, because a short year could be read
    // back into the wrong century.
    QTest::newRow("month/day/year over new year") << "M/d/yy" << ptWeekly << 6 << EncodeDate(1999, 12, 29)
                                                  << "12/27/1999 Mon";
    QTest::newRow("month/day/year in another century") << "M/d/yy" << ptWeekly << 4 << EncodeDate(1950, 1, 4)
                                                       << "1/2/1950 Mon";
    QTest::newRow("year-month-day") << "yyyy-MM-dd" << ptWeekly << 6 << Wed15 << "1999-12-13 Mon";
    // No header text is given for this row, so only the number of blanks and the reading back are
    // checked.
    QTest::newRow("blank in the locale's date") << "d MMM yyyy" << ptWeekly << 6 << Wed15 << QString();
}

void TestLayout::headersReadBackUnderDateFormats()
{
    QFETCH(QString, pattern);
    QFETCH(TPlannerType, view);
    QFETCH(int, weekEnd);
    QFETCH(TDateTime, date);
    QFETCH(QString, firstHeader);

    // Has to be set before the planner is laid out again, because the header texts are written
    // with the format in force at that time and later parsed with the same one.
    FormatSettings() = TFormatSettings::FromPattern(pattern);
    m_planner->SetOptions(Options(0, weekEnd));
    m_planner->SetPlannerType(view);
    m_planner->SetDate(date);

    if (!firstHeader.isEmpty())
        QCOMPARE(m_planner->Cells(2, 0), firstHeader);
    // The blank between date and day name must be the only one. A date written as "13 Dec 1999"
    // would bring the count to 3 and blur where the date ends.
    for (int c = 2; c < m_planner->ColCount(); ++c)
        QCOMPARE(m_planner->Cells(c, 0).count(QLatin1Char(' ')), 1);
    CheckDayHeaders();
    // Combines both directions: the last column is ColCount() - 3 days after the view date, and
    // row 38 is 37 * 15 minutes, or 9:15.
    COMPARE_EXACT(m_planner->CellDateTime(m_planner->ColCount() - 1, 38),
                  DateOf(m_planner->ViewDate()) + m_planner->ColCount() - 3 + EncodeTime(9, 15, 0, 0));
}

// Dates and times are read from cell texts, so a header, label column or index beyond the grid
// must raise EConvertError rather than give a date. In the default weekly view the last column is
// 6 and the last row 96, which makes 7 and 97 the first indices outside.
void TestLayout::nonSlotCellsDoNotParse_data()
{
    QTest::addColumn<bool>("isColumn");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("message");

    QTest::addColumn<bool>("shrunk");

    QTest::newRow("time of the header row") << false << 0 << "'' is not a valid time" << false;
    QTest::newRow("time past the last row") << false << 97 << "'' is not a valid time" << false;
    QTest::newRow("date of the hour column") << true << 0 << "'' is not a valid date" << false;
    QTest::newRow("date of the minute column") << true << 1 << "'' is not a valid date" << false;
    QTest::newRow("date past the last column") << true << 7 << "'' is not a valid date" << false;
    // Laid out at 5 minutes a row over seven days, then at 60 over one.
    QTest::newRow("time of a row a coarser scale dropped") << false << 100 << "'' is not a valid time" << true;
    QTest::newRow("date of a column fewer days dropped") << true << 5 << "'' is not a valid date" << true;
}

void TestLayout::nonSlotCellsDoNotParse()
{
    QFETCH(bool, isColumn);
    QFETCH(int, index);
    QFETCH(QString, message);
    QFETCH(bool, shrunk);

    m_planner->SetPlannerType(ptWeekly);
    if (shrunk) {
        // The first call gives 289 rows and 9 columns, the second 25 rows and 3 columns. Row 100
        // and column 5 therefore once held a time and a date, which must not be readable after the
        // grid has shrunk.
        m_planner->SetOptions(Options(0, 6, 5));
        m_planner->SetOptions(Options(2, 2, 60));
    }
    try {
        if (isColumn)
            m_planner->ColDate(index);
        else
            m_planner->RowTime(index);
        QFAIL("an empty cell was read as a date or time");
    } catch (const EConvertError& e) {
        QCOMPARE(e.Message(), message);
    }
}

// Cuts the grid below what the planner lays out for itself, down to no day columns, no time rows
// or not even both label columns. Counts of 0 and -5 are expected to end as 1 column.
void TestLayout::anyGridSizeLaysOut_data()
{
    QTest::addColumn<TPlannerType>("view");
    QTest::addColumn<int>("colCount");
    QTest::addColumn<int>("rowCount");

    QTest::newRow("weekly cut to its label columns") << ptWeekly << 2 << 97;
    QTest::newRow("weekly cut to one column") << ptWeekly << 1 << 97;
    QTest::newRow("weekly with no columns asked for") << ptWeekly << 0 << 97;
    QTest::newRow("weekly with a negative count") << ptWeekly << -5 << 97;
    QTest::newRow("daily cut to its label columns") << ptDaily << 2 << 97;
    QTest::newRow("daily cut to one column") << ptDaily << 1 << 97;
    QTest::newRow("weekly cut to the header row") << ptWeekly << 7 << 1;
    QTest::newRow("daily cut to one row and column") << ptDaily << 1 << 1;
}

void TestLayout::anyGridSizeLaysOut()
{
    QFETCH(TPlannerType, view);
    QFETCH(int, colCount);
    QFETCH(int, rowCount);

    m_planner->SetPlannerType(view);
    m_planner->SetColCount(colCount);
    m_planner->SetRowCount(rowCount);
    // Passes through a size of nothing and back, painting each time, so that column fitting and
    // drawing meet missing columns as well as an empty client area. The counts must stay as set,
    // since a resize may not rebuild the grid.
    for (const QSize& size : {QSize(640, 320), QSize(10, 10), QSize(0, 0), QSize(600, 300)}) {
        m_planner->resize(size);
        QCoreApplication::processEvents();
        m_planner->viewport()->repaint();
        QCOMPARE(m_planner->ColCount(), std::max(colCount, 1));
        QCOMPARE(m_planner->RowCount(), rowCount);
    }
    // Stepping still works, and the view lays the grid out whole again.
    QTest::mouseClick(m_planner->NextButton(), Qt::LeftButton);
    m_planner->SetPlannerType(view);
    QCOMPARE(m_planner->ColCount(), view == ptDaily ? 3 : 7);
    QCOMPARE(m_planner->RowCount(), 97);
}

// The class is declared in a source file and uses Q_OBJECT, so the generated .moc file has to be
// included after it.
TOLMECA_TEST_MAIN(TestLayout)
#include "tst_layout.moc"
