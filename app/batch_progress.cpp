/*
 * Shows a running batch in the status bar and asks what to do when the window is closed meanwhile.
 * Cancelling only raises a flag: the loop making the records has to process events for a click to
 * arrive, and then read the flag itself.
 */
#include "batch_progress.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "czech_plural.h"

// strip_ is declared before progress_ and so built first, as the bar needs it for its parent.
BatchProgress::BatchProgress(QStatusBar* status, int count, bool earlier_file)
    : status_(status), strip_(new QWidget(status)), progress_(new QProgressBar(strip_)) {
    auto* layout = new QHBoxLayout(strip_);
    layout->setContentsMargins(0, 0, 0, 0);
    progress_->setRange(0, count);
    // "z 1 záznamu", "z 5 záznamů": the genitive after "z" by the count.
    progress_->setFormat(
        QStringLiteral("Ukládání: %v z %m ") +
        QString::fromUtf8(vibsim::czech_plural(count, "záznamu", "záznamů", "záznamů")));
    progress_->setMaximumWidth(260);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"), strip_);
    cancel->setToolTip(earlier_file
                           ? QStringLiteral("Zruší sadu; dřívější soubor zůstane beze změny.")
                           : QStringLiteral("Zruší sadu; nic se neuloží."));
    cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(progress_);
    layout->addWidget(cancel);
    layout->addStretch();
    status_->addPermanentWidget(strip_);
    // With strip_ as the context, the connection ends when the strip is deleted, so no click can
    // reach a destroyed object.
    QObject::connect(cancel, &QPushButton::clicked, strip_, [this] { cancelled_ = true; });
}

BatchProgress::~BatchProgress() {
    // removeWidget() only takes the strip out of the bar; the delete then frees it with its
    // progress bar and button.
    status_->removeWidget(strip_);
    delete strip_;
}

void BatchProgress::set_done(long long done) { progress_->setValue(static_cast<int>(done)); }

CloseChoice ask_close_during_batch(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Probíhá ukládání sady"),
                    QStringLiteral("Sada záznamů se ještě počítá. Zrušit ji (dřívější soubor "
                                   "zůstane beze změny), nebo počkat, až se uloží, a pak "
                                   "okno zavřít?"),
                    QMessageBox::NoButton, parent);
    QPushButton* cancel =
        box.addButton(QStringLiteral("Zrušit sadu a zavřít"), QMessageBox::DestructiveRole);
    QPushButton* wait = box.addButton(QStringLiteral("Počkat a zavřít"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Nezavírat"), QMessageBox::RejectRole);
    box.setDefaultButton(wait);
    // Runs its own event loop, so a batch whose event processing led here stands still until an
    // answer is given.
    box.exec();
    // Anything but these two buttons, Escape included, leaves the window open and the batch
    // running.
    if (box.clickedButton() == cancel) return CloseChoice::CancelBatch;
    if (box.clickedButton() == wait) return CloseChoice::Wait;
    return CloseChoice::KeepOpen;
}
