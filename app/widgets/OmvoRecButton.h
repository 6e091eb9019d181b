#pragma once

#include "OmvoImageView.h"

// The on-screen record button of button A or B. Push style: activated while the mouse is down,
// the action is sent at down and at up. Click style: each release toggles it and sends the
// action. `isPushed()` follows the activated look, also when the take controller changes it.
class OmvoRecButton : public OmvoImageView
{
    Q_OBJECT

public:
    explicit OmvoRecButton(QWidget *parent = nullptr);

    void setClickMode(bool flag) { mClickMode = flag; }
    bool clickMode() const { return mClickMode; }
    bool isPushed() const { return mPushed; }
    int mode() const { return mMode; }
    // A stored mode outside 0..3, the -1 of an empty selection included, makes the button
    // take no presses.
    static bool isUsableMode(int mode) { return static_cast<unsigned>(mode) <= 3; }
    void setMode(int mode);
    void setActivated(bool flag);

    void mouseDown();
    void mouseUp();

signals:
    // The action sent to the take controller, with this button as the sender.
    void action(OmvoRecButton *sender);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int mMode = 4;
    bool mPushed = false;
    bool mClickMode = false;
};
