#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Onboarding/OnboardingTasks.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

// The check box of a task row, the whole row's button: its bezel and picture show whether the
// task is done ("watched") and whether the pointer is over it.
class OnboardingButtonCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit OnboardingButtonCell(QWidget* parent = nullptr);
    bool watched() const { return m_watched; }
    void setWatched(bool watched);
    bool mouseIsHovering() const { return m_hovering; }
    // The bezel's colour now.
    QColor bezelColor() const;
    // The picture's name for the state now.
    QString imageName() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_watched = false;
    bool m_hovering = false;
};

// The title of a task row: in the theme's text colour, centred vertically, and never taking a
// click, which goes to the row's button beneath.
class OnboardingTextField : public QLabel {
    Q_OBJECT
public:
    explicit OnboardingTextField(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One task row. Its check box reads the task's completion key from the key's store on every
// draw, so a task done elsewhere is ticked the next time the row draws.
class OnboardingCellView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingCellView(QWidget* parent = nullptr);
    void setTask(const OnboardingTask& task);

    OnboardingButtonCell* button() const { return m_button; }
    OnboardingTextField* titleLabel() const { return m_titleLabel; }
    // The click on the row: opens the task's tutorial, or its help link when it has none.
    void onboardingItemClicked();

    // The record's entries; an entry the record lacks is absent, which an empty one is not.
    std::optional<QString> title, tutorialName, learnMoreRedirect, pref;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OnboardingButtonCell* m_button = nullptr;
    OnboardingTextField* m_titleLabel = nullptr;
};

// One checklist page: the banner, one row per task and the show-more button. It reloads its
// rows when a tutorial reports a task done ("refreshOnboardingList").
class OnboardingSubViewController : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingSubViewController(const OnboardingList& list, QWidget* parent = nullptr);
    ~OnboardingSubViewController() override;

    int numberOfRows() const { return int(m_items.size()); }
    OnboardingCellView* cellAt(int row) const { return m_cells.value(row); }
    QPushButton* showMoreButton() const { return m_showMore; }
    QString showMoreTarget() const { return m_showMoreTarget; }
    void showMorePressed();
    // Makes the rows anew from the records.
    void reloadData();
    int reloadCount() const { return m_reloads; }

private:
    QList<OnboardingTask> m_items;
    QString m_showMoreTarget;
    QList<OnboardingCellView*> m_cells;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_showMore = nullptr;
    Platform::ObserverToken m_refreshObserver;
    int m_reloads = 0;
};
