#include "TaskSearch.h"

#include "LibIcal.h"
#include "SqlSupport.h"
#include "StoreError.h"
#include "TaskMapping.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace tolmeca {

namespace {

// Letters that no decomposition takes to a plain one, as a reader of them
// would type them without their marks.
QString plainLetters(QChar letter)
{
    static const QHash<QChar, QString> letters = {
        {u'ß', QStringLiteral("ss")}, {u'ø', QStringLiteral("o")}, {u'æ', QStringLiteral("ae")}, {u'œ', QStringLiteral("oe")},
        {u'ł', QStringLiteral("l")},  {u'đ', QStringLiteral("d")}, {u'ð', QStringLiteral("d")},  {u'þ', QStringLiteral("th")},
        {u'ħ', QStringLiteral("h")},  {u'ı', QStringLiteral("i")},
    };
    return letters.value(letter);
}

// The text's words, case and marks taken off, each a run of letters and
// digits. The index holds them so, and typed text is read the same way, so
// that what the index finds and what occurrenceMatches finds agree.
QStringList foldedWords(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QStringList words;
    QString word;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing)
            continue;
        if (const QString plain = plainLetters(c); !plain.isEmpty()) {
            word += plain;
        } else if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// The text as the index keeps it. The index's own tokenizer reads ASCII
// just as foldedWords does (its letters and digits, in lower case), so
// ASCII, which most texts are, goes in as it is.
QString indexedText(const QString& text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? text : foldedWords(text).join(u' ');
}

// The typed words, each as the words of the text it stands for.
std::vector<QStringList> typedPhrases(const QString& typed)
{
    std::vector<QStringList> phrases;
    for (const QString& piece : typed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (QStringList words = foldedWords(piece); !words.isEmpty())
            phrases.push_back(std::move(words));
    return phrases;
}

// Whether `phrase` stands in `words` word by word, its last word as the
// start of one: as FTS5 reads a quoted phrase with a star.
bool holdsPhrase(const QStringList& words, const QStringList& phrase)
{
    for (qsizetype at = 0; at + phrase.size() <= words.size(); ++at) {
        qsizetype i = 0;
        while (i + 1 < phrase.size() && words[at + i] == phrase[i])
            ++i;
        if (i + 1 == phrase.size() && words[at + i].startsWith(phrase[i]))
            return true;
    }
    return false;
}

} // namespace

QString searchWordsOf(icalcomponent* event)
{
    QStringList words;
    for (const icalproperty_kind kind : {ICAL_SUMMARY_PROPERTY, ICAL_LOCATION_PROPERTY, ICAL_DESCRIPTION_PROPERTY}) {
        icalproperty* property = icalcomponent_get_first_property(event, kind);
        icalvalue* value = property ? icalproperty_get_value(property) : nullptr;
        if (value && icalvalue_isa(value) == ICAL_TEXT_VALUE)
            words << indexedText(QString::fromUtf8(icalvalue_get_text(value)));
    }
    return words.join(u'\n');
}

QString searchWordsOf(const TaskRecord& stored)
{
    // Without occurrences changed alone, the record holds all there is.
    if (!stored.component.contains(QLatin1String("RECURRENCE-ID")))
        return QStringList{indexedText(stored.description), indexedText(stored.place), indexedText(stored.notes)}.join(u'\n');
    const IcalComponentPtr calendar = parseWithLibical(stored.component.toUtf8().constData());
    if (!calendar)
        return {};
    QStringList words;
    for (icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT))
        words << searchWordsOf(event);
    return words.join(u'\n');
}

QString searchQuery(const QString& typed)
{
    QStringList terms;
    for (const QStringList& phrase : typedPhrases(typed))
        terms << u'"' + phrase.join(u' ') + QStringLiteral("\"*");
    return terms.join(QStringLiteral(" AND "));
}

bool occurrenceMatches(const TaskRecord& occurrence, const QString& typed)
{
    const QStringList words = foldedWords(occurrence.description) + foldedWords(occurrence.place) + foldedWords(occurrence.notes);
    const std::vector<QStringList> phrases = typedPhrases(typed);
    return !phrases.empty()
           && std::all_of(phrases.begin(), phrases.end(), [&words](const QStringList& phrase) { return holdsPhrase(words, phrase); });
}

SqliteStatement& SearchRows::statement(std::optional<SqliteStatement>& made, const char* sql)
{
    if (!made)
        made.emplace(m_db, sql, m_action);
    return *made;
}

void SearchRows::put(const QString& uid, qint64 start, std::optional<qint64> reach, qint64 finish, const QString& words, bool added)
{
    const QByteArray key = uid.toUtf8();
    const qint64 until = reach.value_or(finish);
    const qint64 repeats = reach ? 1 : 0;
    // A new task needs no look for its old row: most of an import's are new.
    if (added) {
        SqliteStatement& newKey = statement(m_newKey, "INSERT INTO search_ids (uid) VALUES (?)");
        newKey.bind(1, key);
        newKey.run();
        SqliteStatement& newRow =
            statement(m_newRow, "INSERT INTO task_search (rowid, uid, start, until, repeats, words) VALUES (last_insert_rowid(), ?, ?, ?, ?, ?)");
        newRow.bind(1, key);
        newRow.bind(2, start);
        newRow.bind(3, until);
        newRow.bind(4, repeats);
        newRow.bind(5, words.toUtf8());
        newRow.run();
        return;
    }
    SqliteStatement& forget = statement(m_forget, "DELETE FROM task_search WHERE rowid = (SELECT id FROM search_ids WHERE uid = ?)");
    forget.bind(1, key);
    forget.run();
    SqliteStatement& keyed = statement(m_key, "INSERT OR IGNORE INTO search_ids (uid) VALUES (?)");
    keyed.bind(1, key);
    keyed.run();
    SqliteStatement& row =
        statement(m_row, "INSERT INTO task_search (rowid, uid, start, until, repeats, words) SELECT id, uid, ?, ?, ?, ? FROM search_ids WHERE uid = ?");
    row.bind(1, start);
    row.bind(2, until);
    row.bind(3, repeats);
    row.bind(4, words.toUtf8());
    row.bind(5, key);
    row.run();
}

void fillSearchRows(QSqlDatabase& db, const QString& action)
{
    QSqlQuery tasks = runSql(db, QStringLiteral("SELECT uid, start, finish, reach, component FROM tasks"), {}, action);
    SearchRows rows(db, action);
    while (tasks.next()) {
        QString words;
        try {
            words = searchWordsOf(readTask(tasks.value(4).toString()));
        } catch (const StoreError&) {
            // Found by nothing, as it is shown nowhere; a write puts it right.
        }
        const std::optional<qint64> reach = tasks.value(3).isNull() ? std::nullopt : std::optional<qint64>(tasks.value(3).toLongLong());
        rows.put(tasks.value(0).toString(), tasks.value(1).toLongLong(), reach, tasks.value(2).toLongLong(), words, true);
    }
}

} // namespace tolmeca
