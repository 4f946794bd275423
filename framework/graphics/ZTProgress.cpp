#include "framework/graphics/ZTProgress.h"

namespace Zantor {

std::shared_ptr<ZTProgress> ZTProgress::Create(int32_t mode, bool cancellable) {
    return std::make_shared<ZTProgress>(mode, cancellable);
}

ZTProgress::ZTProgress(int32_t mode, bool cancellable) : m_mode(mode), m_cancellable(cancellable ? 1 : 0) {}

ZTProgress::~ZTProgress() = default;

void ZTProgress::Update() {
    if (m_cancellable && !m_cancelRequested && PollCancel()) m_cancelRequested = 1;
}

bool ZTProgress::PollCancel() { return false; }

void ProgressUpdate(std::shared_ptr<ZTProgress> progress) {
    if (progress) progress->Update();
}

void ProgressSetRange(std::shared_ptr<ZTProgress> progress, int64_t total) {
    if (!progress || progress->m_total == total) return;
    progress->m_total = total;
    progress->Update();
}

void ProgressSetPosition(std::shared_ptr<ZTProgress> progress, int64_t position) {
    if (!progress || progress->m_position == position) return;
    progress->m_position = position;
    progress->Update();
}

int64_t ProgressGetRange(std::shared_ptr<ZTProgress> progress) { return progress ? progress->GetTotal() : 0; }

int64_t ProgressGetPosition(std::shared_ptr<ZTProgress> progress) { return progress ? progress->GetPosition() : 0; }

bool ProgressIsCancelled(std::shared_ptr<ZTProgress> progress) {
    return progress && progress->IsCancellable() && progress->IsCancelRequested();
}

} // namespace Zantor
