#pragma once

#include <QString>

class NSTextViewWithLinks;

// Makes the whole text of the view a blue, underlined link to `address`.
void AttachLink(NSTextViewWithLinks *view, const QString &address);
