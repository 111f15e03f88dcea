#pragma once

#include <QObject>

class QWidget;

namespace tolmeca {

// Makes an accelerator letter that several captions of a form share go to
// their fields in tab order: the first press in the form reaches the first of
// them, each further press the one after the field that has the focus. Qt
// itself cycles through such captions with one counter for the whole
// application, so a new form could start anywhere in the cycle.
class TMnemonicOrder : public QObject
{
    Q_OBJECT
public:
    // Watches the labels and buttons of the form, which owns the result.
    static TMnemonicOrder* Install(QWidget& form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TMnemonicOrder(QWidget& form);

    QWidget& m_form;
};

} // namespace tolmeca
