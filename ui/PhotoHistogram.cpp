/*
 * Counts the 0 .. 1 samples into kBins bins, paints them as bars with the threshold line and the
 * ambiguity band around it, and turns left presses and drags into thresholdChosen levels through
 * levelAt. A threshold of -1 means none: no line, no band, and every bar takes the lower colour.
 */
#include "ui/PhotoHistogram.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zandrel {

PhotoHistogram::PhotoHistogram(QWidget* parent) : QWidget(parent) {
    setObjectName("PhotoHistogram");
    setMinimumHeight(90);
    setCursor(Qt::SizeHorCursor);
    setToolTip("The samples of the cells. Press or drag to place the threshold by hand.");
}

void PhotoHistogram::setSamples(std::span<const float> samples, double threshold, double ambiguity) {
    counts_.assign(kBins, 0);
    for (const float sample : samples) {
        // A NaN would have no bin; the samples of a decoded photo have none, but say so here.
        if (!(sample >= 0.0f)) continue;
        // Bin index is sample times kBins, e.g. 0.5 gives bin 64; 1.0 and above fall in the last
        // bin, 127.
        ++counts_[std::min<size_t>(kBins - 1, static_cast<size_t>(sample * kBins))];
    }
    threshold_ = threshold;
    ambiguity_ = ambiguity;
    update();
}

void PhotoHistogram::clear() {
    counts_.clear();
    threshold_ = -1;
    update();
}

// Width is taken as at least 1 so a zero-width widget cannot divide by zero; x 150 of 300 gives
// 0.5.
double PhotoHistogram::levelAt(double x) const { return std::clamp(x / std::max(1, width()), 0.0, 1.0); }

void PhotoHistogram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(250, 250, 250));
    painter.setPen(QColor(180, 180, 180));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (counts_.empty()) return;
    // Heights on a root scale, so that a small class still shows beside a large one.
    const int64_t most = *std::max_element(counts_.begin(), counts_.end());
    if (most == 0) return;
    const double binWidth = static_cast<double>(width()) / kBins;
    // Bars keep 2 pixels clear at the top and bottom.
    const double usable = height() - 4;
    if (threshold_ >= 0 && ambiguity_ > 0)
        painter.fillRect(QRectF((threshold_ - ambiguity_) * width(), 0, 2 * ambiguity_ * width(), height()),
                         QColor(255, 220, 220));
    for (size_t bin = 0; bin < counts_.size(); ++bin) {
        // A bin with a quarter of the largest count gets half the full height.
        const double share = std::sqrt(static_cast<double>(counts_[bin]) / static_cast<double>(most));
        const double barHeight = share * usable;
        // Each bin is judged by its centre: with threshold 0.5, bin 64 (centre about 0.504) is
        // above.
        const bool above = threshold_ >= 0 && (bin + 0.5) / kBins > threshold_;
        painter.fillRect(
            QRectF(bin * binWidth, height() - 2 - barHeight, std::max(1.0, binWidth - 1), barHeight),
            above ? QColor(60, 180, 90) : QColor(70, 110, 220));
    }
    if (threshold_ >= 0) {
        painter.setPen(QPen(QColor(220, 30, 30), 2));
        const double x = threshold_ * width();
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
}

void PhotoHistogram::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit thresholdChosen(levelAt(event->position().x()));
}

void PhotoHistogram::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) emit thresholdChosen(levelAt(event->position().x()));
}

}  // namespace zandrel
