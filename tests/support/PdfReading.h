#pragma once

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace tolmeca {

// A PDF read back through poppler's tools, as a viewer shows it: its pages,
// its text and its pictures.

// The tool's output; empty when it could not run or failed.
inline QByteArray PopplerOutput(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

inline int PdfPageCount(const QString& pdf)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(QString::fromUtf8(PopplerOutput(QStringLiteral("pdfinfo"), {pdf})));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The text of the page, or of every page for 0, in the order it was drawn,
// with all white space (line breaks too) as single spaces and ligatures as
// their letters.
inline QString PdfText(const QString& pdf, int page = 0)
{
    QStringList arguments{QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return QString::fromUtf8(PopplerOutput(QStringLiteral("pdftotext"), arguments << pdf << QStringLiteral("-")))
        .normalized(QString::NormalizationForm_KC)
        .simplified();
}

struct PdfWord
{
    QString Text;
    QRectF Box; // in points from the page's top left corner
};

inline std::vector<PdfWord> PdfWords(const QString& pdf, int page)
{
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const QString pageNumber = QString::number(page);
    const QString html = QString::fromUtf8(PopplerOutput(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), pageNumber, QStringLiteral("-l"), pageNumber, pdf, QStringLiteral("-")}));
    std::vector<PdfWord> words;
    for (const QRegularExpressionMatch& match : word.globalMatch(html)) {
        const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
        words.push_back({match.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

// The words of every page that name a whole hour, as a grid labels them.
inline QStringList PdfHourLabels(const QString& pdf)
{
    static const QRegularExpression hour(QStringLiteral("^\\d{1,2}:00$"));
    QStringList found;
    for (int page = 1; page <= PdfPageCount(pdf); ++page)
        for (const PdfWord& word : PdfWords(pdf, page))
            if (hour.match(word.Text).hasMatch())
                found << word.Text;
    return found;
}

inline QStringList HourLabels(int first, int last)
{
    QStringList labels;
    for (int hour = first; hour < last; ++hour)
        labels << QStringLiteral("%1:00").arg(hour);
    return labels;
}

// The first word with that text, or an empty box.
inline QRectF PdfWordBox(const std::vector<PdfWord>& words, const QString& text)
{
    for (const PdfWord& word : words)
        if (word.Text == text)
            return word.Box;
    return {};
}

// The page as a picture of `dpi` pixels an inch, made beside the PDF.
inline QImage PdfPicture(const QString& pdf, int page, int dpi)
{
    const QString base = pdf + QStringLiteral("-page") + QString::number(page);
    PopplerOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"), QString::number(dpi),
                                               QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, base});
    const QImage picture(base + QStringLiteral(".png"));
    QFile::remove(base + QStringLiteral(".png"));
    return picture;
}

// Whether every pixel of the picture is a shade of grey.
inline bool AllGrey(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qRed(line[x]) != qGreen(line[x]) || qGreen(line[x]) != qBlue(line[x]))
                return false;
    }
    return true;
}

} // namespace tolmeca
