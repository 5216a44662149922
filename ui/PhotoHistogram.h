#pragma once

#include <QWidget>
#include <span>
#include <vector>

namespace zandrel {

/// The histogram of the cells' samples on the 0 .. 1 scale, with the threshold as a line: the two
/// classes of bits show as two humps. Pressing or dragging on it chooses the threshold there.
class PhotoHistogram : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBins = 128;

    explicit PhotoHistogram(QWidget* parent = nullptr);

    void setSamples(std::span<const float> samples, double threshold, double ambiguity);
    void clear();
    double threshold() const { return threshold_; }
    /// The sample level at widget x, 0 .. 1.
    double levelAt(double x) const;

signals:
    /// The user put the threshold at `level`.
    void thresholdChosen(double level);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::vector<int64_t> counts_;
    double threshold_ = -1;
    double ambiguity_ = 0;
};

}  // namespace zandrel
