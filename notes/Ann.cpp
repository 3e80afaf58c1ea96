/*
 * Shows one topic's annotation in a text field and saves or deletes it. The constructor keeps the
 * stored bytes in m_loaded and shows them with plain line feeds; comment() turns the field back
 * into stored bytes. Saving and deleting go through notes::runChange, and after success the page
 * is reloaded and the dialog closes. A failed change leaves the dialog open with the text still in
 * it.
 */
#include "notes/Ann.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/AppFunctions.h"
#include "app/DialogUnits.h"
#include "notes/NotesSupport.h"
#include "store/ContentDatabase.h"
#include "viewer/NormarisView.h"
#include "store/Editions.h"

CAnn::CAnn(std::string textId, CNormarisView* view, QWidget* parent)
    : QDialog(parent), m_textId(std::move(textId)), m_view(view)
{
    setObjectName(QStringLiteral("annotationDialog"));
    setWindowTitle(QStringLiteral("Anmerkung"));

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("comment"));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setTabChangesFocus(true);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_delete = new QPushButton(QString::fromUtf8("Löschen"), this);
    connect(m_ok, &QPushButton::clicked, this, &CAnn::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &CAnn::OnDelete);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addLayout(buttons);
    setDialogFrame(this, 214, 166);

    // The lambda runs on a worker thread, so it touches strings and the database but no widgets.
    // runRead returns after that thread has ended, so m_loaded is ready for the lines below; a
    // failure is rethrown out of the constructor.
    notes::runRead([this] {
        GetDatabase().loadAnnotation(m_textId, m_loaded);
        // Another library's note under the same id is not this one's.
        if (!noteBelongsHere(GetDatabase(), "ann", m_textId))
            m_loaded.clear();
    });
    m_edit->setPlainText(commentToField(m_loaded));
    // comment() goes by this flag: while it is clear, m_loaded is returned instead of the field's
    // text.
    m_edit->document()->setModified(false);
    m_edit->moveCursor(QTextCursor::End);
    m_edit->setFocus(Qt::OtherFocusReason);
}

QString CAnn::commentToField(const std::string& stored)
{
    std::string text;
    text.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // A carriage return is dropped just where a line feed follows: "a\r\nb" becomes "a\nb",
        // while a lone one stays.
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n')
            continue;
        text += stored[i];
    }
    return toQString(text);
}

std::string CAnn::commentFromField(const QString& text)
{
    // The document's own paragraph and line separators are line breaks too.
    QString lines = text;
    lines.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    lines.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    const std::string bytes = toProgramText(lines);
    std::string stored;
    stored.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The carriage return of an existing pair is skipped because the next pass adds one before
        // the line feed: "a\nb" and "a\r\nb" both end as "a\r\nb".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        if (bytes[i] == '\n')
            stored += '\r';
        stored += bytes[i];
    }
    return stored;
}

std::string CAnn::comment() const
{
    // Untouched, the text goes back byte for byte as it was read.
    if (!m_edit->document()->isModified())
        return m_loaded;
    // toRawText keeps no-break spaces, which toPlainText turns into blanks.
    return commentFromField(m_edit->document()->toRawText());
}

void CAnn::OnOK()
{
    // Read before the change starts, since the change runs on a worker thread, where widgets must
    // not be touched.
    const std::string text = comment();
    if (!notes::runChange([&] {
            ContentDatabase& db = GetDatabase();
            setAsideOtherLibrarysNote(db, "ann", m_textId);
            db.saveAnnotation(m_textId, text);
            recordNoteEdition(db, "ann", m_textId);
        }))
        return;
    reloadPage();
    accept();
}

void CAnn::OnDelete()
{
    if (!notes::runChange([&] {
            // A note that does not belong here stays stored; runChange still succeeds, so the
            // dialog closes.
            if (noteBelongsHere(GetDatabase(), "ann", m_textId))
                GetDatabase().deleteAnnotation(m_textId);
        }))
        return;
    reloadPage();
    accept();
}

void CAnn::reloadPage()
{
    // Null when no view was given, or when the view has been destroyed since.
    if (m_view)
        m_view->ReloadKeepingPlace();
}
