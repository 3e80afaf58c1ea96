/*
 * Runs short scripts in a web page and reports each outcome through a Done callback: a null
 * exception pointer for success, otherwise a COMException with a numeric code. The scripts return
 * 0 or such a code, and run() translates the answer. With a live page the answer comes later, so
 * callers must not expect a result when the method returns.
 */
#include "viewer/NormarisPage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>
#include <QWebEngineScript>

#include "store/Exceptions.h"
#include "text/QtText.h"
#include "viewer/NormarisWebPage.h"
#include "viewer/ScriptText.h"

namespace {

const char* const sourceName = ".\\NormarisPage";

QString literal(const QString& text) { return scriptLiteral(text); }

// Loaded from the resources on first use and then kept.
const QString& highlightScript()
{
    static const QString script = scriptResource(QStringLiteral(":/normaris/viewer/highlight.js"));
    return script;
}

// Runs a script that answers 0 or the location of a failure; a script that
// could not run at all fails at `unreachable`.
void run(const QPointer<CNormarisWebPage>& page, const QString& script, quint32 world, int unreachable,
         CNormarisPage::Done done, std::function<void(int)> before = {})
{
    // With the page gone, both callbacks run at once, before run() returns.
    if (!page) {
        if (before)
            before(unreachable);
        if (done)
            done(std::make_exception_ptr(COMException(sourceName, unreachable)));
        return;
    }
    page->runJavaScript(script, world, [done = std::move(done), before = std::move(before), unreachable](
                                           const QVariant& result) {
        bool ok = false;
        // A script that threw or never ran gives no number, so the conversion fails and the code
        // becomes `unreachable`, for example 83 for highlighting.
        int code = result.toInt(&ok);
        if (!ok)
            code = unreachable;
        // Runs ahead of done, so that done already sees its effects, such as returned terms.
        if (before)
            before(code);
        if (done)
            done(code == 0 ? std::exception_ptr() : std::make_exception_ptr(COMException(sourceName, code)));
    });
}

}  // namespace

const char* const CNormarisPage::highlightStyle = "color: white; background-color: darkblue";

CNormarisPage::CNormarisPage(CNormarisWebPage* page) : m_page(page)
{
    if (!page)
        throw COMException(sourceName, 13);
    if (page->url().isEmpty())
        throw COMException(sourceName, 16);
}

CNormarisPage::~CNormarisPage() = default;

void CNormarisPage::CallScriptFunction(const std::string& name, Done done)
{
    // A failure inside the function itself is the page's own business.
    const QString script = QStringLiteral(
                               "(function (name) {"
                               "  if (typeof window !== 'object') return 53;"
                               "  var f = window[name];"
                               "  if (typeof f !== 'function') return 58;"
                               "  try { f.call(window); } catch (e) { console.error(e); }"
                               "  return 0;"
                               "})(%1)")
                               .arg(literal(toQString(name)));
    // The main world is needed to see functions defined by the page itself. An unknown name gives
    // 58; an error thrown inside the function is logged and still counts as success.
    run(m_page, script, QWebEngineScript::MainWorld, 53, std::move(done));
}

void CNormarisPage::HighlightTerms(std::deque<std::string>& terms, Done done)
{
    if (terms.empty()) {
        if (done)
            done(std::exception_ptr());
        return;
    }
    QJsonArray list;
    for (const std::string& term : terms)
        list.append(toQString(term));
    // A compact JSON array is also a script literal, so terms a and b yield (["a","b"],"color:
    // ...") behind the script text, which must be a callable expression.
    const QString script = highlightScript() + QLatin1Char('(') +
                           QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) +
                           QLatin1Char(',') + literal(QString::fromLatin1(highlightStyle)) + QLatin1Char(')');
    // The terms are taken now; a page without a body gives them back.
    auto taken = std::make_shared<std::deque<std::string>>(std::move(terms));
    // A moved-from deque has no guaranteed content, so it is emptied explicitly.
    terms.clear();
    // Points to the caller's deque, which must therefore live until the answer has arrived.
    std::deque<std::string>* pending = &terms;
    // Returned terms go to the front: with a and b taken and c added meanwhile, the result is a,
    // b, c. After any other code they stay consumed.
    run(m_page, script, QWebEngineScript::ApplicationWorld, 83, std::move(done), [taken, pending](int code) {
        if (code == 83)
            pending->insert(pending->begin(), taken->begin(), taken->end());
    });
}

// The position counts all elements in document order from 0. A position past the end, or an
// element that is no link, changes nothing and still reports success.
void CNormarisPage::FocusElementAt(int position, Done done)
{
    const QString script = QStringLiteral(
                               "(function (position) {"
                               "  var all = document.getElementsByTagName('*');"
                               "  if (!all) return 130;"
                               "  var element = all[position];"
                               "  if (element && element.tagName === 'A') element.focus();"
                               "  return 0;"
                               "})(%1)")
                               .arg(position);
    run(m_page, script, QWebEngineScript::ApplicationWorld, 130, std::move(done));
}

int CNormarisPage::GetActiveLinkIndex() const { return m_page ? m_page->activeLinkIndex() : 0; }
