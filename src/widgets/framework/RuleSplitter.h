#pragma once
// A splitter whose handle asks before it moves: a drag to a position that the owner's rule refuses leaves
// the splitter where it is (instead of clamping it to a minimum size).

#include <QSplitter>
#include <QSplitterHandle>

#include <functional>

namespace veritan {

class TRuleSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TRuleSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Asked with the size the first widget (sizeOfLast false) or the last widget (true) would get.
    std::function<bool(int newSize)> canResize;
    bool ruleOnLastWidget = false;

    // Moves the handle between the two widgets to pos when the rule accepts it; returns whether it moved.
    bool tryMoveHandle(int pos);

protected:
    QSplitterHandle* createHandle() override;
};

class TRuleSplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    TRuleSplitterHandle(Qt::Orientation orientation, TRuleSplitter* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TRuleSplitter;
    int pick(const QPoint& p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }
    bool tryMove(int pos);

    TRuleSplitter* m_splitter;
    int m_offset = 0;
    bool m_pressed = false;
};

} // namespace veritan
