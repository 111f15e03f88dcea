/*
 * Prints a run of days as a timetable: a title, a header with the day names and all-day tasks, and
 * an hour grid with a box for each timed task. TWeekSheet holds the data, and its Paint hands
 * itself to a new TSheetPainter for the device. That painter first measures everything, which
 * settles the hours shown, the hour height and the page count, and then draws page after page from
 * those stored values. Measuring and drawing wrap text with the same fonts and widths, so a change
 * to a padding or font in one has to be made in the other as well.
 */
#include "WeekSheet.h"

#include "Colors.h"
#include "DateTime.h"
#include "TaskGrouping.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace tolmeca {

namespace {

constexpr int MinutesPerDay = 24 * 60;

// Sizes in points. An hour gets at least enough height for its label and a
// line or two of a box, and more where a short box's description needs it
// (the hours then go on over more pages), up to a page.
constexpr double MinHourHeight = 28;
constexpr double Gap = 3;
constexpr double BoxPadding = 2;

// The lines between the rows within an hour, fainter than the hour's own.
const QColor RowLineColor(224, 224, 160);

QFont SheetFont(double points, bool bold = false)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Minutes from the day's midnight to the time, by the clock on the wall;
// times before the day are 0 and after it MinutesPerDay.
double WallMinutes(const QDateTime& time, QDate day)
{
    if (time.date() < day)
        return 0;
    // A finish at midnight carries the next day's date, so it counts as 1440 here and the box
    // reaches the bottom of the day.
    if (time.date() > day)
        return MinutesPerDay;
    return time.time().msecsSinceStartOfDay() / 60000.0;
}

QString TimeText(const QDateTime& time)
{
    return time.time().toString(QStringLiteral("H:mm"));
}

QString HourText(int hour)
{
    return QStringLiteral("%1:00").arg(hour);
}

// A task's part on one day, in minutes of that day.
struct TDayBox
{
    // Points into the task list passed to DayBoxes, so that list has to outlive the box and stay
    // unchanged.
    const TaskRecord* Task = nullptr;
    double Top = 0;
    double Bottom = 0;
    // Lanes is the number of equal columns the day is split into for this box, and Lane, counted
    // from 0, is the one it takes.
    int Lane = 0;
    int Lanes = 1;
};

// The day's timed tasks, each at least a grid row tall, in lanes as the
// planner shares a column among tasks that overlap.
std::vector<TDayBox> DayBoxes(const std::vector<TaskRecord>& tasks, QDate day, int rowMinutes)
{
    std::vector<TDayBox> boxes;
    for (const TaskRecord& task : tasks) {
        if (task.allDay)
            continue;
        const bool startsToday = task.start.date() == day;
        // A task from an earlier day belongs here only if it runs past this day's midnight; one
        // that ends exactly at 0:00 gets no box.
        const bool reachesToday = task.start.date() < day && task.finish.date() >= day && WallMinutes(task.finish, day) > 0;
        if (!startsToday && !reachesToday)
            continue;
        const double top = WallMinutes(task.start, day);
        // A short task is stretched to a grid row, but not past midnight. With 15-minute rows,
        // 10:00 to 10:05 becomes 600 to 615, while a task starting at 23:50 stops at 1440 instead
        // of 1445.
        const double bottom = std::min<double>(MinutesPerDay, std::max(WallMinutes(task.finish, day), top + rowMinutes));
        // The last minimum of one minute keeps a box from having no height when it starts just
        // before midnight.
        boxes.push_back({&task, top, std::max(bottom, top + 1), 0, 1});
    }
    // A box that ends where the next one starts does not share its lane.
    std::vector<TTaskSpan> spans;
    spans.reserve(boxes.size());
    // Taking half a minute off the end keeps neighbours apart: 9:00 to 10:00 becomes 540 to 599.5,
    // which does not touch a span starting at 600. The boxes themselves keep their full length.
    for (const TDayBox& box : boxes)
        spans.push_back({box.Top, box.Bottom - 0.5});
    // The groups hold indexes into spans, which has the same order as boxes. Each task in a group
    // gets a lane of its own, so a group of three splits the day's width into thirds.
    for (const std::vector<int>& group : GroupOverlappingTasks(spans))
        for (size_t k = 0; k < group.size(); ++k) {
            TDayBox& box = boxes[static_cast<size_t>(group[k])];
            box.Lane = static_cast<int>(k);
            box.Lanes = static_cast<int>(group.size());
        }
    return boxes;
}

std::vector<const TaskRecord*> AllDayTasks(const std::vector<TaskRecord>& tasks, QDate day)
{
    std::vector<const TaskRecord*> found;
    for (const TaskRecord& task : tasks) {
        // The finish date of an all-day task is exclusive when it lies after the start: from the
        // 3rd to the 5th covers the 3rd and the 4th. With the same date for both, the task covers
        // that one day.
        const QDate last = task.finish.date() > task.start.date() ? task.finish.date().addDays(-1) : task.start.date();
        if (task.allDay && task.start.date() <= day && day <= last)
            found.push_back(&task);
    }
    return found;
}

double Height(const QStringList& lines, double lineHeight)
{
    return static_cast<double>(lines.size()) * lineHeight;
}

// Suspended tasks are italic and completed ones struck out. Both the measuring and the drawing
// code take the font from here, so the line breaks they work out agree.
QFont DescriptionFont(const TaskRecord& task, double points)
{
    QFont font = SheetFont(points);
    font.setItalic(task.state == StateSuspend);
    font.setStrikeOut(task.state == StateComplete);
    return font;
}

} // namespace

// Lays a sheet out for one device and paints its pages there. All lengths are
// in the device's pixels.
class TSheetPainter
{
public:
    // Keeps references to both arguments, so sheet and device must live as long as the painter.
    TSheetPainter(const TWeekSheet& sheet, QPagedPaintDevice& device);
    bool Paint();

private:
    // Converts points to device pixels. It gives usable results once Measure has set m_unit: at
    // 1200 dpi a point is 16.67 pixels and a gap of 3 points is 50.
    double Pt(double points) const { return points * m_unit; }
    QColor Ink(const QColor& color) const;
    // The text broken into lines of at most `width`, long words too.
    QStringList Wrap(const QString& text, const QFont& font, double width) const;
    double LineHeight(const QFont& font) const { return QFontMetricsF(font, &m_device).lineSpacing(); }
    // Draws up to `maxLines` of the lines from `top` on; the last one shown
    // ends in an ellipsis when lines are left over. Returns the height used.
    double DrawLines(const QStringList& lines, const QFont& font, double x, double top, double width, int maxLines);

    void Measure();
    double AllDayRowHeight() const;
    double HourHeightNeeded() const;
    void PaintPage(int page);
    void PaintHeader(const QRectF& header, const QRectF& allDay);
    void PaintGrid(const QRectF& grid, int firstHour, int lastHour);
    void PaintBox(const TDayBox& box, const QRectF& day, const QRectF& grid, int firstHour);

    const TWeekSheet& m_sheet;
    QPagedPaintDevice& m_device;
    QPainter m_painter;
    double m_unit = 1;

    QFont m_titleFont, m_headerFont, m_hourFont, m_minuteFont, m_boxFont, m_smallFont;
    // The description font's size in points; the row heights in Measure and the text in the boxes
    // both depend on it.
    double m_boxPoints = 7.5;
    QRectF m_area;
    double m_labelWidth = 0;
    double m_dayWidth = 0;
    double m_titleHeight = 0;
    double m_headerHeight = 0;
    double m_allDayHeight = 0;
    double m_footerHeight = 0;
    double m_hourHeight = 0;
    QString m_dayFormat;
    // The range of hours printed over all pages together; m_lastHour is exclusive, so 7 and 17
    // mean ten hours.
    int m_firstHour = 0;
    int m_lastHour = 24;
    int m_hoursPerPage = 24;
    int m_pageCount = 1;
    // One entry per day column, in the order of the days, as is m_allDay. Measure appends to both,
    // so it may run only once per painter.
    std::vector<std::vector<TDayBox>> m_boxes;
    std::vector<std::vector<const TaskRecord*>> m_allDay;
};

TSheetPainter::TSheetPainter(const TWeekSheet& sheet, QPagedPaintDevice& device) : m_sheet(sheet), m_device(device) {}

QColor TSheetPainter::Ink(const QColor& color) const
{
    if (!m_sheet.m_choice.Grey)
        return color;
    // qGray weighs green most and blue least, so the row line colour (224, 224, 160) prints as
    // grey 214.
    const int grey = qGray(color.rgb());
    return QColor(grey, grey, grey);
}

QStringList TSheetPainter::Wrap(const QString& text, const QFont& font, double width) const
{
    QString flowing = text.trimmed();
    // QTextLayout breaks at the Unicode line separator and not at a newline character, so the
    // replacement is what keeps the line breaks typed by the user.
    flowing.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flowing, font, &m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line has no length until its width is set, so this comes before textLength is read.
        // The minimum of one pixel covers columns so narrow that the paddings use up their whole
        // width.
        line.setLineWidth(std::max(width, 1.0));
        lines << flowing.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

double TSheetPainter::DrawLines(const QStringList& lines, const QFont& font, double x, double top, double width, int maxLines)
{
    const int shown = std::min<int>(maxLines, static_cast<int>(lines.size()));
    if (shown <= 0)
        return 0;
    const QFontMetricsF metrics(font, &m_device);
    m_painter.setFont(font);
    for (int i = 0; i < shown; ++i) {
        QString line = lines[i];
        // When lines are left over, the last one shown is built from itself and all that follow,
        // then cut to the width, so it is filled as far as possible before the ellipsis.
        if (i == shown - 1 && shown < lines.size())
            line = metrics.elidedText(lines.mid(i).join(u' '), Qt::ElideRight, width);
        // drawText places a point at the baseline, so the ascent is added to get from the line's
        // top to there.
        m_painter.drawText(QPointF(x, top + i * metrics.lineSpacing() + metrics.ascent()), line);
    }
    return shown * metrics.lineSpacing();
}

// Works out the layout in an order that matters: the unit and fonts first, then the boxes, the
// hour range that depends on them and the column width, and last the heights, since
// AllDayRowHeight and HourHeightNeeded wrap text to that width.
void TSheetPainter::Measure()
{
    m_unit = m_device.logicalDpiY() / 72.0;
    m_area = QRectF(0, 0, m_device.width(), m_device.height());
    m_titleFont = SheetFont(13, true);
    m_headerFont = SheetFont(9, true);
    m_hourFont = SheetFont(8, true);
    m_minuteFont = SheetFont(6);
    m_boxFont = SheetFont(m_boxPoints);
    m_smallFont = SheetFont(6.5);

    const TPlannerOptions& options = m_sheet.m_options;
    const int days = m_sheet.m_dayCount;
    for (int d = 0; d < days; ++d) {
        const QDate day = m_sheet.m_first.addDays(d);
        m_boxes.push_back(DayBoxes(m_sheet.m_tasks, day, options.Scale));
        m_allDay.push_back(AllDayTasks(m_sheet.m_tasks, day));
    }

    m_firstHour = 0;
    m_lastHour = 24;
    // Without AllHours the sheet shows the working hours, widened to take in each box. If the
    // working hours are not in ascending order, the whole day is shown.
    if (!m_sheet.m_choice.AllHours) {
        const double start = TimeOf(options.DayStart) * MinutesPerDay;
        // The row that starts at the working hours' end is a working one too.
        const double end = TimeOf(options.DayEnd) * MinutesPerDay + options.Scale;
        if (start < end) {
            double first = start, last = end;
            for (const std::vector<TDayBox>& boxes : m_boxes)
                for (const TDayBox& box : boxes) {
                    first = std::min(first, box.Top);
                    last = std::max(last, box.Bottom);
                }
            // Both ends are rounded outwards to full hours. With working hours from 8:00 to 18:00
            // and 15-minute rows the end is minute 1095, so the grid runs from 8 to 19.
            m_firstHour = static_cast<int>(std::floor(first / 60));
            m_lastHour = std::min(24, static_cast<int>(std::ceil(last / 60)));
        }
    }

    const QFontMetricsF hourMetrics(m_hourFont, &m_device);
    const QFontMetricsF smallMetrics(m_smallFont, &m_device);
    // The column has to hold the wider of a two-digit hour and the all-day caption, with a gap on
    // either side.
    m_labelWidth = std::max(hourMetrics.horizontalAdvance(HourText(23)), smallMetrics.horizontalAdvance(QStringLiteral("All day"))) + 2 * Pt(Gap);
    m_dayWidth = (m_area.width() - m_labelWidth) / days;

    // The longest way of naming the days that fits every column.
    const QFontMetricsF headerMetrics(m_headerFont, &m_device);
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const QStringList formats = {QStringLiteral("dddd d MMMM"), QStringLiteral("ddd d MMM"), QStringLiteral("ddd d"), QStringLiteral("d")};
    m_dayFormat = formats.back();
    // The formats run from longest to shortest, and one is taken only if all the days fit with it,
    // so the columns are labelled alike. If none fits, the bare day number is used.
    for (const QString& format : formats) {
        bool fits = true;
        for (int d = 0; d < days && fits; ++d)
            fits = headerMetrics.horizontalAdvance(english.toString(m_sheet.m_first.addDays(d), format)) <= m_dayWidth - 2 * Pt(Gap);
        if (fits) {
            m_dayFormat = format;
            break;
        }
    }

    m_titleHeight = LineHeight(m_titleFont) + 2 * Pt(Gap);
    m_headerHeight = headerMetrics.lineSpacing() + 2 * Pt(Gap);
    m_footerHeight = LineHeight(m_smallFont) + Pt(Gap);
    const double room = m_area.height() - m_titleHeight - m_headerHeight - m_footerHeight;
    // However many all-day tasks there are, their row takes at most a third of the room;
    // PaintHeader shortens what does not fit.
    m_allDayHeight = std::min(AllDayRowHeight(), room / 3);
    // A page too small for an hour still gets one on each.
    const double gridRoom = std::max(room - m_allDayHeight, Pt(MinHourHeight));

    const int hours = m_lastHour - m_firstHour;
    // Capped at the grid's room, so that the tallest hour asked for still fits on a page.
    const double wanted = std::min(std::max(Pt(MinHourHeight), HourHeightNeeded()), gridRoom);
    // The small amount taken off keeps a rounding error from adding a page when the hours fit
    // exactly. For example, 10 hours wanting 60 pixels in a room of 250 give 2.4, so 3 pages.
    m_pageCount = std::max(1, static_cast<int>(std::ceil(hours * wanted / gridRoom - 1e-9)));
    // Hours are shared out rounded up: 10 hours on 3 pages make 4 per page. The page count is then
    // worked out again, because rounding up can leave fewer pages: 9 hours on 4 pages make 3 per
    // page, which fills only 3.
    m_hoursPerPage = (hours + m_pageCount - 1) / m_pageCount;
    m_pageCount = (hours + m_hoursPerPage - 1) / m_hoursPerPage;
    // The hours are stretched to fill the grid's room, so a full page leaves no empty strip at the
    // bottom.
    m_hourHeight = gridRoom / m_hoursPerPage;
}

double TSheetPainter::AllDayRowHeight() const
{
    const double line = LineHeight(m_boxFont);
    // Even without tasks the row is tall enough for its caption.
    double tallest = LineHeight(m_smallFont) + 2 * Pt(BoxPadding);
    for (const std::vector<const TaskRecord*>& tasks : m_allDay) {
        double height = Pt(BoxPadding);
        // The three paddings per task are those above and below the text inside its box and the
        // one below the box. The width loses four: one outside and one inside the box on each
        // side. PaintHeader uses the same figures.
        for (const TaskRecord* task : tasks)
            height += Height(Wrap(task->description, DescriptionFont(*task, m_boxPoints), m_dayWidth - 4 * Pt(BoxPadding)), line)
                      + 3 * Pt(BoxPadding);
        tallest = std::max(tallest, height);
    }
    return tallest;
}

double TSheetPainter::HourHeightNeeded() const
{
    const double line = LineHeight(m_boxFont);
    double needed = 0;
    for (const std::vector<TDayBox>& boxes : m_boxes)
        for (const TDayBox& box : boxes) {
            const double top = std::max<double>(box.Top, m_firstHour * 60);
            const double bottom = std::min<double>(box.Bottom, m_lastHour * 60);
            // Skips a box with no part in the hours shown, which also keeps the division below
            // from dividing by zero.
            if (bottom <= top)
                continue;
            // One padding is the space between neighbouring boxes and two are inside the box,
            // matching the inner width PaintBox arrives at.
            const double width = m_dayWidth / box.Lanes - 3 * Pt(BoxPadding);
            const double text = Height(Wrap(box.Task->description, DescriptionFont(*box.Task, m_boxPoints), width), line) + 2 * Pt(BoxPadding);
            // Scales the text's height up to a full hour: a 30-minute box whose text needs 20
            // pixels asks for an hour of 40. The most demanding box decides for the whole sheet.
            needed = std::max(needed, text * 60 / (bottom - top));
        }
    return needed;
}

bool TSheetPainter::Paint()
{
    // The painter has to be active before anything is drawn; if the device cannot be opened,
    // nothing is measured either.
    if (!m_painter.begin(&m_device))
        return false;
    Measure();
    for (int page = 0; page < m_pageCount; ++page) {
        // The device begins with a page of its own, so a new one is asked for only from the second
        // page on.
        if (page > 0 && !m_device.newPage())
            return false;
        PaintPage(page);
    }
    return m_painter.end();
}

void TSheetPainter::PaintPage(int page)
{
    m_painter.save();
    m_painter.setPen(Ink(clBlack));
    m_painter.setFont(m_titleFont);
    const QRectF title(m_area.left(), m_area.top(), m_area.width(), m_titleHeight);
    m_painter.drawText(title.adjusted(0, 0, 0, -Pt(Gap)), Qt::AlignLeft | Qt::AlignTop, m_sheet.Title());

    const QRectF header(m_area.left(), title.bottom(), m_area.width(), m_headerHeight);
    const QRectF allDay(m_area.left(), header.bottom(), m_area.width(), m_allDayHeight);
    PaintHeader(header, allDay);

    // With hours 7 to 17 and 4 per page, the pages show 7 to 11, 11 to 15 and 15 to 17; the last
    // grid is shorter, as the hour height stays the same.
    const int firstHour = m_firstHour + page * m_hoursPerPage;
    const int lastHour = std::min(m_lastHour, firstHour + m_hoursPerPage);
    const QRectF grid(m_area.left(), allDay.bottom(), m_area.width(), (lastHour - firstHour) * m_hourHeight);
    PaintGrid(grid, firstHour, lastHour);

    if (m_pageCount > 1) {
        m_painter.setPen(Ink(clBlack));
        m_painter.setFont(m_smallFont);
        m_painter.drawText(QRectF(m_area.left(), m_area.bottom() - m_footerHeight, m_area.width(), m_footerHeight),
                           Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_pageCount));
    }
    m_painter.restore();
}

void TSheetPainter::PaintHeader(const QRectF& header, const QRectF& allDay)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const double line = LineHeight(m_boxFont);
    m_painter.setPen(QPen(Ink(clBlack), Pt(0.5)));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(header.united(allDay));
    m_painter.drawLine(QPointF(header.left(), header.bottom()), QPointF(header.right(), header.bottom()));
    m_painter.setFont(m_smallFont);
    m_painter.drawText(QRectF(allDay.left(), allDay.top(), m_labelWidth, allDay.height()).adjusted(Pt(Gap), Pt(BoxPadding), 0, 0),
                       Qt::AlignLeft | Qt::AlignTop, QStringLiteral("All day"));
    for (int d = 0; d < m_sheet.m_dayCount; ++d) {
        const double left = header.left() + m_labelWidth + d * m_dayWidth;
        m_painter.setPen(QPen(Ink(clBlack), Pt(0.5)));
        m_painter.drawLine(QPointF(left, header.top()), QPointF(left, allDay.bottom()));
        m_painter.setFont(m_headerFont);
        m_painter.drawText(QRectF(left, header.top(), m_dayWidth, header.height()), Qt::AlignCenter,
                           english.toString(m_sheet.m_first.addDays(d), m_dayFormat));

        // Stacked boxes, as many as the row holds; a note says how many more there are.
        double top = allDay.top() + Pt(BoxPadding);
        const std::vector<const TaskRecord*>& tasks = m_allDay[static_cast<size_t>(d)];
        for (size_t i = 0; i < tasks.size(); ++i) {
            const QFont font = DescriptionFont(*tasks[i], m_boxPoints);
            const double width = m_dayWidth - 4 * Pt(BoxPadding);
            const QStringList lines = Wrap(tasks[i]->description, font, width);
            const bool last = i + 1 == tasks.size();
            // Unless this is the last task, a line is kept free below it for the note that counts
            // the rest.
            const double reserve = last ? 0 : line + Pt(BoxPadding);
            // The number of text lines this box can have; a longer description is cut to it and
            // ends in an ellipsis.
            const int fitting = static_cast<int>((allDay.bottom() - top - 2 * Pt(BoxPadding) - reserve) / line);
            if (fitting < 1) {
                m_painter.setPen(Ink(clBlack));
                m_painter.setFont(m_smallFont);
                m_painter.drawText(QRectF(left + Pt(BoxPadding), top, width, allDay.bottom() - top), Qt::AlignLeft | Qt::AlignTop,
                                   QStringLiteral("+%1 more").arg(tasks.size() - i));
                break;
            }
            const int shown = std::min<int>(fitting, static_cast<int>(lines.size()));
            const QRectF box(left + Pt(BoxPadding), top, m_dayWidth - 2 * Pt(BoxPadding), shown * line + 2 * Pt(BoxPadding));
            m_painter.setPen(QPen(Ink(clBlack), Pt(0.5)));
            m_painter.setBrush(Ink(clSilver));
            m_painter.drawRect(box);
            m_painter.setPen(Ink(clBlack));
            DrawLines(lines, font, box.left() + Pt(BoxPadding), box.top() + Pt(BoxPadding), width, shown);
            top = box.bottom() + Pt(BoxPadding);
        }
    }
}

void TSheetPainter::PaintGrid(const QRectF& grid, int firstHour, int lastHour)
{
    const TPlannerOptions& options = m_sheet.m_options;
    const int scale = options.Scale;
    const double rowHeight = m_hourHeight * scale / 60;
    const double daysLeft = grid.left() + m_labelWidth;
    const QFontMetricsF minuteMetrics(m_minuteFont, &m_device);
    // The minute labels are left out when they would run into each other. An hour of 40 pixels
    // with 15-minute rows gives rows of 10, which must be at least the label font's height.
    const bool minuteLabels = rowHeight >= minuteMetrics.height();

    m_painter.setPen(Qt::NoPen);
    // The backgrounds are filled in a pass of their own before any line is drawn; in a single
    // pass, a row's fill would cover half of the line above it.
    for (int minute = firstHour * 60; minute < lastHour * 60; minute += scale) {
        const double top = grid.top() + (minute - firstHour * 60) * m_hourHeight / 60;
        const TDateTime time = static_cast<double>(minute) / MinutesPerDay;
        // The end is included, so the row that starts at the end of the working hours has the
        // working colour, as Measure allows for.
        const bool working = options.DayStart <= time && time <= options.DayEnd;
        m_painter.fillRect(QRectF(daysLeft, top, grid.right() - daysLeft, rowHeight), Ink(working ? clWorkingHours : clFreeHours));
    }
    for (int minute = firstHour * 60; minute < lastHour * 60; minute += scale) {
        const double top = grid.top() + (minute - firstHour * 60) * m_hourHeight / 60;
        const bool hour = minute % 60 == 0;
        m_painter.setPen(QPen(Ink(hour ? clGray : RowLineColor), Pt(hour ? 0.5 : 0.3)));
        // Hour lines run through the label column as well, while the lines in between start at the
        // first day.
        m_painter.drawLine(QPointF(hour ? grid.left() : daysLeft, top), QPointF(grid.right(), top));
        m_painter.setPen(Ink(clBlack));
        if (hour) {
            m_painter.setFont(m_hourFont);
            m_painter.drawText(QRectF(grid.left(), top, m_labelWidth - Pt(Gap), m_hourHeight), Qt::AlignRight | Qt::AlignTop,
                               HourText(minute / 60));
        } else if (minuteLabels) {
            m_painter.setFont(m_minuteFont);
            m_painter.drawText(QRectF(grid.left(), top, m_labelWidth - Pt(Gap), rowHeight), Qt::AlignRight | Qt::AlignTop,
                               QStringLiteral(":%1").arg(minute % 60, 2, 10, QLatin1Char('0')));
        }
    }

    m_painter.save();
    // A box that goes on over a page break is drawn at its full height; the clip keeps it out of
    // the header and the footer.
    m_painter.setClipRect(grid);
    for (int d = 0; d < m_sheet.m_dayCount; ++d) {
        const QRectF day(daysLeft + d * m_dayWidth, grid.top(), m_dayWidth, grid.height());
        for (const TDayBox& box : m_boxes[static_cast<size_t>(d)])
            PaintBox(box, day, grid, firstHour);
    }
    m_painter.restore();

    // The day lines and the frame come after the boxes, so the boxes cannot cover them.
    m_painter.setPen(QPen(Ink(clBlack), Pt(0.5)));
    m_painter.setBrush(Qt::NoBrush);
    for (int d = 0; d < m_sheet.m_dayCount; ++d)
        m_painter.drawLine(QPointF(daysLeft + d * m_dayWidth, grid.top()), QPointF(daysLeft + d * m_dayWidth, grid.bottom()));
    m_painter.drawRect(grid);
}

void TSheetPainter::PaintBox(const TDayBox& box, const QRectF& day, const QRectF& grid, int firstHour)
{
    // Minutes become pixels from the grid's top: with a first hour of 8 and 100 pixels per hour,
    // 9:30 lies 150 pixels down. A box that began on an earlier page gets a top above the grid.
    const double top = grid.top() + (box.Top - firstHour * 60) * m_hourHeight / 60;
    const double bottom = grid.top() + (box.Bottom - firstHour * 60) * m_hourHeight / 60;
    const QRectF shape(day.left() + day.width() * box.Lane / box.Lanes + Pt(BoxPadding) / 2, top,
                       day.width() / box.Lanes - Pt(BoxPadding), bottom - top);
    // The part of the box on this page. It is empty for a box that lies wholly on other pages, and
    // the text below is fitted to this part, so a box split by a page break shows its text on
    // both.
    const QRectF shown = shape & grid;
    if (shown.isEmpty())
        return;
    m_painter.setPen(QPen(Ink(clBlack), Pt(0.5)));
    m_painter.setBrush(Ink(clSilver));
    // The full shape is outlined, not the visible part, so a box cut by a page break has no border
    // at the cut.
    m_painter.drawRect(shape);

    // What the part on this page has room for: the whole description first,
    // then the times above it, then the place below it.
    const TaskRecord& task = *box.Task;
    const QRectF inner = shown.adjusted(Pt(BoxPadding), Pt(BoxPadding) / 2, -Pt(BoxPadding), -Pt(BoxPadding) / 2);
    const QFont font = DescriptionFont(task, m_boxPoints);
    const double line = LineHeight(font);
    const double smallLine = LineHeight(m_smallFont);
    const QStringList description = Wrap(task.description, font, inner.width());
    const QStringList place = Wrap(task.place, m_smallFont, inner.width());
    const QString times = TimeText(task.start) + QStringLiteral("–") + TimeText(task.finish);
    double descriptionRoom = inner.height();
    // The times are shown only if the whole description still fits below them and they fit on one
    // line. With 50 pixels of room, lines of 10 and 8 and a two-line description, 28 are needed,
    // so they are shown and 42 remain.
    const bool withTimes = Height(description, line) + smallLine <= descriptionRoom
                           && QFontMetricsF(m_smallFont, &m_device).horizontalAdvance(times) <= inner.width();
    if (withTimes)
        descriptionRoom -= smallLine;
    // At least one line is drawn however low the box is; the clip then cuts what sticks out.
    const int descriptionLines = std::max(1, static_cast<int>(descriptionRoom / line));
    // Continuing with 42 pixels and a description of 20, 22 remain, which gives the place two
    // small lines. A negative rest gives none.
    const double placeRoom = descriptionRoom - Height(description, line);
    const int placeLines = placeRoom > 0 ? static_cast<int>(placeRoom / smallLine) : 0;

    m_painter.save();
    // This replaces the grid's clip with the smaller visible part; restoring the painter at the
    // end brings the grid's clip back for the next box.
    m_painter.setClipRect(shown);
    m_painter.setPen(Ink(clBlack));
    double y = inner.top();
    if (withTimes) {
        y += DrawLines({times}, m_smallFont, inner.left(), y, inner.width(), 1);
    }
    y += DrawLines(description, font, inner.left(), y, inner.width(), descriptionLines);
    QFont placeFont = m_smallFont;
    placeFont.setItalic(true);
    DrawLines(place, placeFont, inner.left(), y, inner.width(), placeLines);
    m_painter.restore();
}

TWeekSheet::TWeekSheet(QDate first, int dayCount, const TPlannerOptions& options, std::vector<TaskRecord> tasks, TSheetChoice choice)
    : m_first(first), m_dayCount(std::max(1, dayCount)), m_options(options), m_tasks(std::move(tasks)), m_choice(choice)
{
    // The grid is drawn in steps of Scale minutes, so a scale of 0 would never get to the end; it
    // becomes 1, and anything above an hour becomes 60. The day count is at least 1 because the
    // column width is divided by it.
    m_options.Scale = std::clamp<std::uint8_t>(m_options.Scale, 1, 60);
}

QString TWeekSheet::Title() const
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const QDate last = m_first.addDays(m_dayCount - 1);
    const QString full = QStringLiteral("dddd d MMMM yyyy");
    if (m_dayCount == 1)
        return english.toString(m_first, full);
    // The first date leaves out its year when both ends share it; a week that runs over the new
    // year names both.
    const QString from = english.toString(m_first, m_first.year() == last.year() ? QStringLiteral("dddd d MMMM") : full);
    return from + QStringLiteral(" – ") + english.toString(last, full);
}

bool TWeekSheet::Paint(QPagedPaintDevice& device) const
{
    // Each call lays the sheet out afresh for its device, so one sheet can be painted on devices
    // of different sizes.
    return TSheetPainter(*this, device).Paint();
}

TSheetDays WeekOf(QDate date, const TPlannerOptions& options)
{
    // Days to go back to the week's first day; adding 7 keeps the remainder from being negative.
    // For day index 1 and a week starting at 5, (1 - 5 + 7) % 7 goes back 3 days.
    const int back = (DayIndex(FromQDate(date)) - options.WeekStart + 7) % 7;
    return {date.addDays(-back), WeekDayCount(options)};
}

} // namespace tolmeca
