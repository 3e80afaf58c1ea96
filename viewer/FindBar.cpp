/*
 * Connects a text field to the web engine's own page search. Typing, Enter and the two arrow
 * buttons all end in find, which hands the text to the view and returns at once; the result comes
 * back later in showResult, which stores the numbers, writes the count and emits searched.
 * clearMarks is the common way back to the unsearched state, used on closing, for an empty field
 * and when a new page starts to load. The bar uses the view without owning it.
 */
#include "viewer/FindBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEngineScript>
#include <QWebEngineView>

CFindBar::CFindBar(QWebEngineView* view, QWidget* parent)
    : QWidget(parent), m_view(view), m_field(new QLineEdit(this)), m_previous(new QToolButton(this)),
      m_next(new QToolButton(this)), m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    auto* label = new QLabel(QStringLiteral("Suchen:"), this);
    label->setBuddy(m_field);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setClearButtonEnabled(true);
    m_field->setMinimumWidth(220);

    m_previous->setObjectName(QStringLiteral("findPrevious"));
    m_previous->setArrowType(Qt::UpArrow);
    m_previous->setToolTip(QStringLiteral("Vorheriger Treffer (Umschalt+Eingabe)"));
    m_next->setObjectName(QStringLiteral("findNext"));
    m_next->setArrowType(Qt::DownArrow);
    m_next->setToolTip(QStringLiteral("Nächster Treffer (Eingabe)"));
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("findClose"));
    closeButton->setText(QStringLiteral("×"));
    closeButton->setToolTip(QStringLiteral("Schließen (Esc)"));
    for (QToolButton* button : {m_previous, m_next, closeButton}) {
        button->setAutoRaise(true);
        // A click on a button leaves the focus in the field, so Enter and Escape still reach
        // eventFilter afterwards.
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_count->setObjectName(QStringLiteral("findCount"));

    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_count);
    layout->addStretch(1);
    layout->addWidget(closeButton);

    // The filter sees the keys before the field does; without it Enter and Escape would go to the
    // QLineEdit.
    m_field->installEventFilter(this);
    // Also fires when the clear button empties the field; find then takes its branch for empty
    // text.
    connect(m_field, &QLineEdit::textChanged, this, [this] { find(false); });
    connect(m_previous, &QToolButton::clicked, this, [this] { find(true); });
    connect(m_next, &QToolButton::clicked, this, [this] { find(false); });
    connect(closeButton, &QToolButton::clicked, this, &CFindBar::close);
    // A new page starts unmarked; the count belongs to the page it was made on.
    connect(m_view, &QWebEngineView::loadStarted, this, &CFindBar::clearMarks);
    hide();
}

void CFindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    // Closing keeps the text but removes the marks, so reopening has to search again to show them.
    if (!m_field->text().isEmpty())
        find(false);
}

void CFindBar::close()
{
    clearMarks();
    // The page takes the keyboard before the field goes: a field hidden with
    // the focus hands it on as if by Tab, and the page then jumps to its
    // first link.
    if (isAncestorOf(QApplication::focusWidget()))
        m_view->setFocus(Qt::OtherFocusReason);
    hide();
}

void CFindBar::clearMarks()
{
    // An empty text ends the web engine's search and removes its highlighting.
    m_view->findText(QString());
    // Ending a search leaves its active match selected.
    if (m_searched)
        m_view->page()->runJavaScript(QStringLiteral("window.getSelection().removeAllRanges();"),
                                      QWebEngineScript::ApplicationWorld);
    m_searched = false;
    m_matches = 0;
    m_active = 0;
    m_count->clear();
}

// Empty without a search, otherwise "Keine Treffer" or a text such as "3 von 7".
QString CFindBar::matchText() const { return m_count->text(); }

bool CFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            // Returning true ends the handling here, so the field does not see the key as well.
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFindBar::find(bool backward)
{
    const QString text = m_field->text();
    if (text.isEmpty()) {
        clearMarks();
        // Reported here because no callback follows in this branch; whoever waits for searched
        // hears of an emptied field too.
        emit searched();
        return;
    }
    // Set before the result is there, so that closing the bar in the meantime still removes the
    // selection.
    m_searched = true;
    // The callback may run after the bar has been deleted; the QPointer is null by then and the
    // result is dropped.
    QPointer<CFindBar> self(this);
    // FindFlags() gives both branches of the choice one type and means a forward search.
    m_view->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
                     [self](const QWebEngineFindTextResult& result) {
                         if (self)
                             self->showResult(result);
                     });
}

void CFindBar::showResult(const QWebEngineFindTextResult& result)
{
    m_matches = result.numberOfMatches();
    m_active = result.activeMatch();
    // A late result can arrive when the field has already been emptied; the count then stays blank
    // instead of showing "Keine Treffer".
    if (m_field->text().isEmpty())
        m_count->clear();
    else if (m_matches == 0)
        m_count->setText(QStringLiteral("Keine Treffer"));
    else
        m_count->setText(QStringLiteral("%1 von %2").arg(m_active).arg(m_matches));
    emit searched();
}
