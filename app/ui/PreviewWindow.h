#pragma once

#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

class Dialogs;

// The web preview window as the program sees it. It lives in a plugin of its own (the only
// code that maps Qt WebEngine), loaded when the first preview opens, so that the tray program
// starts and idles without the web engine.
class PreviewWindow
{
public:
    virtual ~PreviewWindow() = default;

    // The link shown in the window and copied by its Copy Link.
    virtual void setShownLink(const QString &link) = 0;
    // Shows the window with `address` loaded and returns at once; `closed` runs when the user
    // has closed it, with true when everything on the page loaded.
    virtual void open(const QString &address, std::function<void(bool loaded)> closed) = 0;
};

// What the preview plugin offers: a new window, whose alerts go through `dialogs`.
class PreviewPlugin
{
public:
    virtual ~PreviewPlugin() = default;
    virtual std::unique_ptr<PreviewWindow> createWindow(Dialogs &dialogs) = 0;
};

#define PreviewPlugin_iid "org.omvo.PreviewPlugin/1.0"
Q_DECLARE_INTERFACE(PreviewPlugin, PreviewPlugin_iid)
