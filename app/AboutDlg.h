#pragma once

#include <QDialog>
#include <QString>

class CStaticLink;
class QLabel;

// "Info über Normaris": name and version, the build's revision and date,
// the copyright line and links to the support address and the web site.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // "Revision: 235 " and "Compiliert: Jan  3 2011, 17:14:00" for this build.
    static QString revisionText();
    static QString buildDateText();

    CStaticLink* mailLink() const { return m_mailLink; }
    CStaticLink* webLink() const { return m_webLink; }

private:
    QString m_revision;
    QString m_buildDate;
    CStaticLink* m_mailLink;
    CStaticLink* m_webLink;
};
