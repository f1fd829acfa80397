#pragma once
// What a running batch shows: its progress bar and cancel button in the status bar, and the
// question asked when the window is closed meanwhile.
#include <QString>

class QProgressBar;
class QStatusBar;
class QWidget;

// The batch's strip in the status bar, from its construction to its destruction: "Ukládání:
// k z N záznamů" and "Zrušit" (whose tooltip says what a cancel leaves: the earlier file, or
// nothing). cancelled() turns true once the button is clicked.
class BatchProgress {
  public:
    BatchProgress(QStatusBar* status, int count, bool earlier_file);
    ~BatchProgress();
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    void set_done(long long done);
    bool cancelled() const { return cancelled_; }
    bool* cancel_flag() { return &cancelled_; }  // for the window's close to set

  private:
    QStatusBar* status_;
    QWidget* strip_;
    QProgressBar* progress_;
    bool cancelled_ = false;
};

// What closing the window during a batch does, as the user chooses it.
enum class CloseChoice { CancelBatch, Wait, KeepOpen };
CloseChoice ask_close_during_batch(QWidget* parent);
