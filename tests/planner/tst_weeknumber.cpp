/*
 * Tests how a planner numbers its weeks and shows that number in the header corner. Two tests put
 * dates straight into WeekNumber, first against a fixed table and then day by day over thirty
 * years. The others build a planner through PlannerFixture and switch the number on or off, then
 * read the result as names, tooltip and accessible children or as pixels. The pixel tests compare
 * a grab of the real widget with another grab or with a label painted separately, so both images
 * need the same size, format, font and colours.
 */
#include "PlannerFixture.h"

#include "Canvas.h"
#include "PlannerAccessible.h"
#include "TestMain.h"
#include "WeekNumber.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace tolmeca;

namespace {

// Where the corner's label may stand: right of the step button, up to the
// line after the minutes column.
QRect LabelArea(const TPlanner& planner)
{
    QRect area = planner.HeaderCorner();
    // QRect::right() is the last pixel inside the rectangle, so the area begins one past it: a
    // button over x 0 to 19 gives a left edge of 20. setLeft keeps the right edge and changes the
    // width.
    area.setLeft(planner.PrevButton()->geometry().right() + 1);
    return area;
}

// Renders the given part of the viewport to an image. The fixed format matches the one Whole
// paints in, so the two can be compared with ==.
QImage Shown(TPlanner& planner, const QRect& area)
{
    return planner.viewport()->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// A label drawn whole, with room to spare, at the place cell texts take
// (3 pixels in, 1 down); null when its ink leaves the area.
QImage Whole(const TPlanner& planner, const QSize& area, const QString& text)
{
    // The 200 spare pixels each way catch ink that runs past the area. In an image of the exact
    // size that ink would be clipped, and a cut label would pass for a whole one.
    QImage image(area + QSize(200, 200), QImage::Format_RGB32);
    image.fill(planner.FixedColor());
    {
        // The inner block ends the painter before the pixels are read and copied below.
        QPainter painter(&image);
        QFont bold = planner.font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(planner.palette().color(QPalette::Text));
        DrawSingleLineText(painter, QRect(QPoint(3, 1), image.size()), text);
    }
    // Looks only at the spare margin: a single pixel there that differs from the background means
    // the text does not fit.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((x >= area.width() || y >= area.height()) && image.pixelColor(x, y) != planner.FixedColor())
                return {};
    return image.copy(QRect(QPoint(0, 0), area));
}

} // namespace

// Lets QTest keep a TPlannerType in a data column and fetch it again. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(TPlannerType)

class TestWeekNumber : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs each private slot as a test and finds its rows through the slot of the same name
    // ending in _data, so the two names must change together.
    void rule_data();
    void rule();
    void weeksFollowEachOther_data();
    void weeksFollowEachOther();
    void cornerNamesTheShownWeek_data();
    void cornerNamesTheShownWeek();
    void offLooksAsBefore_data();
    void offLooksAsBefore();
    void labelShowsWholeOrNotAtAll_data();
    void labelShowsWholeOrNotAtAll();
};

void TestWeekNumber::rule_data()
{
    QTest::addColumn<QDate>("date");
    // Days count from Monday as 0 to Sunday as 6, one less than QDate::dayOfWeek().
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<int>("week");
    QTest::addColumn<int>("year");

    // With a Monday start, week 1 holds the year's first Thursday. 1 January 2027 is a Friday and
    // the first Thursday is the 7th, so week 1 starts on the 4th and the days before it stay in
    // week 53 of 2026.
    QTest::newRow("ISO: mid December") << QDate(2026, 12, 18) << 0 << 51 << 2026;
    QTest::newRow("ISO: the Sunday before week 53") << QDate(2026, 12, 27) << 0 << 52 << 2026;
    QTest::newRow("ISO: week 53 starts") << QDate(2026, 12, 28) << 0 << 53 << 2026;
    QTest::newRow("ISO: 1 January in week 53") << QDate(2027, 1, 1) << 0 << 53 << 2026;
    QTest::newRow("ISO: week 53 ends in January") << QDate(2027, 1, 3) << 0 << 53 << 2026;
    QTest::newRow("ISO: week 1 starts") << QDate(2027, 1, 4) << 0 << 1 << 2027;
    QTest::newRow("ISO: 3 January 2021 in week 53 of 2020") << QDate(2021, 1, 3) << 0 << 53 << 2020;
    QTest::newRow("ISO: week 1 starts in December") << QDate(2024, 12, 30) << 0 << 1 << 2025;

    // With any other start, week 1 is the one that holds 1 January, even if most of it lies in
    // December: Sunday 27 December 2026 to Saturday 2 January is already week 1 of 2027.
    QTest::newRow("Sunday first: the Saturday before") << QDate(2026, 12, 26) << 6 << 52 << 2026;
    QTest::newRow("Sunday first: week 1 starts in December") << QDate(2026, 12, 27) << 6 << 1 << 2027;
    QTest::newRow("Sunday first: 1 January") << QDate(2027, 1, 1) << 6 << 1 << 2027;
    QTest::newRow("Sunday first: week 1 ends") << QDate(2027, 1, 2) << 6 << 1 << 2027;
    QTest::newRow("Sunday first: week 2 starts") << QDate(2027, 1, 3) << 6 << 2 << 2027;
    // 1 January 2022 is a Saturday and ends a week 1 that began on 26 December. 25 December 2022
    // comes 364 days later, which is 52 full weeks, and so opens week 53.
    QTest::newRow("Sunday first: week 53") << QDate(2022, 12, 31) << 6 << 53 << 2022;
    QTest::newRow("Sunday first: 1 January on a Sunday") << QDate(2023, 1, 1) << 6 << 1 << 2023;
    QTest::newRow("Sunday first: a leap year's week 53") << QDate(2000, 12, 30) << 6 << 53 << 2000;
    QTest::newRow("Sunday first: its last day in week 1") << QDate(2000, 12, 31) << 6 << 1 << 2001;
    QTest::newRow("Sunday first: mid year") << QDate(2026, 7, 1) << 6 << 27 << 2026;

    QTest::newRow("Saturday first: the Friday before") << QDate(2026, 12, 25) << 5 << 52 << 2026;
    QTest::newRow("Saturday first: week 1 starts in December") << QDate(2026, 12, 26) << 5 << 1 << 2027;
    QTest::newRow("Saturday first: 1 January on its last day") << QDate(2027, 1, 1) << 5 << 1 << 2027;
    QTest::newRow("Saturday first: week 2 starts") << QDate(2027, 1, 2) << 5 << 2 << 2027;

    QTest::newRow("Wednesday first: the Tuesday before") << QDate(2026, 12, 29) << 2 << 52 << 2026;
    QTest::newRow("Wednesday first: week 1 starts in December") << QDate(2026, 12, 30) << 2 << 1 << 2027;
}

void TestWeekNumber::rule()
{
    QFETCH(QDate, date);
    QFETCH(int, weekStart);
    QFETCH(int, week);
    QFETCH(int, year);
    // The parentheses round the expected value keep the macro from taking the comma in the braces
    // as one between its arguments.
    QCOMPARE(WeekNumber(date, static_cast<std::uint8_t>(weekStart)), (TWeekNumber{week, year}));
}

void TestWeekNumber::weeksFollowEachOther_data()
{
    QTest::addColumn<int>("weekStart");
    // The shift by one turns the Monday-based day into an index of DayNames: 0 reads entry 1, and
    // 6 wraps to entry 0.
    for (int day = 0; day < 7; ++day)
        QTest::addRow("%s first", qPrintable(DayNames[static_cast<size_t>((day + 1) % 7)])) << day;
}

void TestWeekNumber::weeksFollowEachOther()
{
    // Over a run of years, each with 1 January on another weekday and leap
    // years among them: the number changes on the week's first day only, by
    // one or to week 1 of the next year, which holds 1 January (ISO: the
    // first Thursday).
    QFETCH(int, weekStart);
    const auto start = static_cast<std::uint8_t>(weekStart);
    // Starts from the day before the loop's first date, so that 1 January 2000 is checked against
    // a predecessor too.
    TWeekNumber last = WeekNumber(QDate(1999, 12, 31), start);
    for (QDate date(2000, 1, 1); date.year() < 2030; date = date.addDays(1)) {
        const TWeekNumber week = WeekNumber(date, start);
        const bool firstDay = date.dayOfWeek() - 1 == weekStart;
        const QString at = date.toString(Qt::ISODate);
        if (!firstDay) {
            QVERIFY2(week == last, qPrintable(at));
        } else if (week.Year == last.Year) {
            QVERIFY2(week.Week == last.Week + 1, qPrintable(at));
        } else {
            // The lower bound on the last week catches a year that turns over too early, which the
            // step to week 1 alone would let through.
            QVERIFY2(week.Week == 1 && week.Year == last.Year + 1 && last.Week >= 52, qPrintable(at));
            // Finds the day that week 1 must hold. For 2027 under ISO, 1 January has dayOfWeek 5,
            // so (4 - 5 + 7) % 7 gives 6 days and the 7th, a Thursday.
            const QDate holds = weekStart == 0 ? QDate(week.Year, 1, 1).addDays((4 - QDate(week.Year, 1, 1).dayOfWeek() + 7) % 7)
                                               : QDate(week.Year, 1, 1);
            QVERIFY2(date <= holds && holds < date.addDays(7), qPrintable(at));
        }
        last = week;
    }
}

void TestWeekNumber::cornerNamesTheShownWeek_data()
{
    QTest::addColumn<int>("weekStart");
    // The end may be a smaller number than the start: 6 to 5 runs from Sunday to the Saturday
    // after it.
    QTest::addColumn<int>("weekEnd");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("tableName");

    QTest::newRow("ISO, Monday to Friday") << 0 << 4 << QDate(1999, 12, 13) << "Week 50" << "Week 50 of 1999"
                                           << "Week 50 from Monday 13 December";
    QTest::newRow("ISO week 53 into January") << 0 << 6 << QDate(2026, 12, 31) << "Week 53" << "Week 53 of 2026"
                                              << "Week 53 from Monday 28 December";
    // The date need not be the first day of its week: 1 January 2025 is a Wednesday, and the
    // table's name still starts from Monday 30 December.
    QTest::newRow("ISO week 1 from December") << 0 << 6 << QDate(2025, 1, 1) << "Week 1" << "Week 1 of 2025"
                                              << "Week 1 from Monday 30 December";
    QTest::newRow("Sunday first, week 1 from December") << 6 << 5 << QDate(2026, 12, 27) << "Week 1" << "Week 1 of 2027"
                                                        << "Week 1 from Sunday 27 December";
    QTest::newRow("Saturday first, the last week") << 5 << 4 << QDate(2026, 12, 19) << "Week 52" << "Week 52 of 2026"
                                                   << "Week 52 from Saturday 19 December";
    QTest::newRow("Saturday first, week 1 from December") << 5 << 4 << QDate(2026, 12, 26) << "Week 1" << "Week 1 of 2027"
                                                          << "Week 1 from Saturday 26 December";
    QTest::newRow("Wednesday to Sunday over the new year") << 2 << 6 << QDate(2026, 12, 30) << "Week 1" << "Week 1 of 2027"
                                                           << "Week 1 from Wednesday 30 December";
}

void TestWeekNumber::cornerNamesTheShownWeek()
{
    QFETCH(int, weekStart);
    QFETCH(int, weekEnd);
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QFETCH(QString, tip);
    QFETCH(QString, tableName);
    PlannerFixture f;
    QVERIFY(f.ready);
    TPlannerOptions options = DefaultPlannerOptions();
    options.WeekStart = static_cast<std::uint8_t>(weekStart);
    options.WeekEnd = static_cast<std::uint8_t>(weekEnd);
    f.planner->SetOptions(options);
    f.planner->SetDate(FromQDate(date));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(f.planner);
    QVERIFY(table);
    // Counted while the numbers are off, as the base for the one extra child expected later and
    // for its removal at the end.
    const int childrenBefore = table->childCount();
    QCOMPARE(f.planner->WeekNumberName(), QString());

    f.planner->SetShowWeekNumbers(true);
    QCOMPARE(f.planner->WeekNumberName(), name);
    // Every shown day lies in the named week.
    for (int col = 2; col < f.planner->ColCount(); ++col)
        QCOMPARE(QStringLiteral("Week %1").arg(WeekNumber(ToQDate(f.planner->ColDate(col)), options.WeekStart).Week), name);

    // The same point serves as a position in the fixed rows area here and in the viewport further
    // down, so the test relies on both having the same origin.
    const QPoint inCorner = LabelArea(*f.planner).center();
    QHelpEvent help(QEvent::ToolTip, inCorner, f.planner->FixedRowsArea()->mapToGlobal(inCorner));
    // sendEvent delivers the event before it returns, so the tooltip text can be read on the next
    // line.
    QApplication::sendEvent(f.planner->FixedRowsArea(), &help);
    QCOMPARE(QToolTip::text(), tip);
    QToolTip::hideText();

    QCOMPARE(table->text(QAccessible::Name), tableName);
    QCOMPARE(table->childCount(), childrenBefore + 1);
    QAccessibleInterface* corner = table->child(table->childCount() - 1);
    QVERIFY(corner);
    QCOMPARE(corner->role(), QAccessible::ColumnHeader);
    QCOMPARE(corner->text(QAccessible::Name), name);
    QCOMPARE(corner->parent(), table);
    QCOMPARE(table->indexOfChild(corner), table->childCount() - 1);
    // childAt takes screen coordinates, hence the mapping.
    QCOMPARE(table->childAt(f.planner->viewport()->mapToGlobal(inCorner).x(),
                            f.planner->viewport()->mapToGlobal(inCorner).y()),
             corner);
    QVERIFY(!corner->state().focusable);

    // The corner's interface is still called after the table has dropped it, so the object must
    // outlive the switch and report itself invalid.
    f.planner->SetShowWeekNumbers(false);
    QCOMPARE(table->childCount(), childrenBefore);
    QCOMPARE(table->indexOfChild(corner), -1);
    QVERIFY(!corner->isValid());
}

void TestWeekNumber::offLooksAsBefore_data()
{
    QTest::addColumn<TPlannerType>("type");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("changed");
    QTest::newRow("weekly, on") << ptWeekly << true << true;
    QTest::newRow("weekly, switched on and off") << ptWeekly << false << false;
    QTest::newRow("daily, on: no week there") << ptDaily << true << false;
}

void TestWeekNumber::offLooksAsBefore()
{
    QFETCH(TPlannerType, type);
    QFETCH(bool, on);
    QFETCH(bool, changed);
    PlannerFixture f(type);
    QVERIFY(f.ready);
    const QRect all = f.planner->viewport()->rect();
    const QImage before = Shown(*f.planner, all);
    // Switching on first makes the "off" row a real round trip. In the "on" rows the second call
    // repeats the setting.
    f.planner->SetShowWeekNumbers(true);
    f.planner->SetShowWeekNumbers(on);
    const QImage after = Shown(*f.planner, all);
    QCOMPARE(after != before, changed);
    if (!changed)
        return;
    // The label changes the corner right of the step button and nothing else.
    const QRect area = LabelArea(*f.planner);
    for (int y = 0; y < all.height(); ++y)
        for (int x = 0; x < all.width(); ++x)
            if (!area.contains(x, y))
                QVERIFY2(after.pixel(x, y) == before.pixel(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

void TestWeekNumber::labelShowsWholeOrNotAtAll_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("shown");
    // The planner's own font and smaller ones show a number; larger fonts
    // fall back to shorter labels and at last to none, leaving it to the
    // tooltip.
    QTest::newRow("the planner's own font") << 0 << true;
    for (int pixels : {6, 9})
        QTest::addRow("%d pixels", pixels) << pixels << true;
    for (int pixels : {12, 13, 14, 16, 20, 26, 40})
        QTest::addRow("%d pixels", pixels) << pixels << false;
}

void TestWeekNumber::labelShowsWholeOrNotAtAll()
{
    QFETCH(int, pixels);
    QFETCH(bool, shown);
    PlannerFixture f;
    QVERIFY(f.ready);
    // 0 stands for leaving the planner's font alone, since setPixelSize needs a size above zero.
    if (pixels > 0) {
        QFont font = f.planner->font();
        font.setPixelSize(pixels);
        f.planner->setFont(font);
    }
    f.planner->SetShowWeekNumbers(true);
    const QRect area = LabelArea(*f.planner);
    const QImage label = Shown(*f.planner, area);
    // The labels are fixed to week 50, so the date the fixture opens with has to lie in that week.
    QStringList candidates{QStringLiteral("Week 50"), QStringLiteral("W50"), QStringLiteral("50")};
    // An empty text paints nothing and so matches a bare corner. These rows permit a bare corner
    // but do not demand it: a shorter label drawn whole passes as well.
    if (!shown)
        candidates.append(QString());
    for (const QString& text : candidates) {
        const QImage whole = Whole(*f.planner, area.size(), text);
        // A null image means this candidate does not fit at this font size, so it cannot count as
        // a match.
        if (!whole.isNull() && whole == label)
            return;
    }
    QFAIL("The corner shows no label whole");
}

TOLMECA_TEST_MAIN(TestWeekNumber)
#include "tst_weeknumber.moc"
