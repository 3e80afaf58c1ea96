#pragma once

class QWidget;

// On the first start with a new edition of the library: a small box saying
// how many of the user's bookmarks and annotations are on topics the edition
// changed or dropped. Nothing when there are none, or on later starts.
void TellAboutNewEdition(QWidget* owner);
