#pragma once

#include <QString>

class LinkTextView;

// Makes the whole text of the view a blue, underlined link to `address`.
void AttachLink(LinkTextView *view, const QString &address);
