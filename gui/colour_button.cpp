/*
 * Fills the whole button itself, so Qt need not erase the background first.
 */
#include "gui/colour_button.h"

#include <QPainter>

CMyButton::CMyButton(QWidget* parent) : QPushButton(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void CMyButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), fill_);
}
