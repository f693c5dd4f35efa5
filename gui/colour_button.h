#pragma once
// A button that paints its whole face in one fill colour: the cells of the colour-revise dialog's palette.
#include <QColor>
#include <QPushButton>

class CMyButton : public QPushButton {
 public:
  explicit CMyButton(QWidget* parent = nullptr);
  // Shows at the next paint.
  void SetFillColour(QColor colour) { fill_ = colour; }
  QColor FillColour() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_{255, 0, 0};
};
