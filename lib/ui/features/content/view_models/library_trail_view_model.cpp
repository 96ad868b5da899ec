/*
 * Loads one trail with its last opened step and records a step before its passage may open. Both
 * coroutines work on a local copy of the repository pointer and check self after awaiting, so a
 * view model destroyed meanwhile is not touched. Results and errors go into the members first and
 * _notify follows, which stays silent once dispose has been called.
 */
#include "ui/features/content/view_models/library_trail_view_model.h"

#include "data/repositories/library_discovery_repository.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <stdexcept>

LibraryTrailViewModel::LibraryTrailViewModel(
    std::shared_ptr<LibraryDiscoveryRepository> repository, QString trailId, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(repository))
    , _trailId(std::move(trailId))
{
}

void LibraryTrailViewModel::_notify()
{
    if (!_disposed)
        notifyListeners();
}

QCoro::Task<> LibraryTrailViewModel::load()
{
    const QPointer<LibraryTrailViewModel> self(this);
    const auto repository = _repository;
    const QString trailId = _trailId;
    _isLoading = true;
    _error.reset();
    _notify();
    std::optional<LibraryTrail> trail;
    std::optional<LastOpenedTrailStep> last;
    bool failed = false;
    try {
        const QList<LibraryTrail> trails = co_await repository->loadTrails();
        for (const LibraryTrail& candidate : trails)
            if (candidate.id == trailId) {
                trail = candidate;
                break;
            }
        if (!trail)
            throw std::runtime_error("Unknown trail");
        // The call takes no trail id, so the record may belong to another trail and is matched
        // against _trailId below.
        last = co_await repository->loadLastOpened();
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self)
        co_return;
    // The trail is kept even when only loadLastOpened failed, so it can stand beside an error.
    _trail = trail;
    if (failed)
        _error = loadErrorText;
    else
        _lastOpenedStepId = last && last->trailId == _trailId ? std::optional<QString>(last->stepId) : std::nullopt;
    _isLoading = false;
    _notify();
}

QCoro::Task<bool> LibraryTrailViewModel::openStep(QString stepId)
{
    // No await lies between this test and setting the flag, so a second call during the save is
    // refused rather than recorded.
    if (_isOpening)
        co_return false;
    const bool known = _trail && std::any_of(_trail->steps.cbegin(), _trail->steps.cend(),
                                    [&](const LibraryTrailStep& step) { return step.id == stepId; });
    if (!known) {
        _error = unavailableText;
        _notify();
        co_return false;
    }
    const QPointer<LibraryTrailViewModel> self(this);
    const auto repository = _repository;
    _isOpening = true;
    _error.reset();
    _notify();
    bool saved = true;
    try {
        co_await repository->saveLastOpened(_trailId, stepId);
    } catch (const std::exception&) {
        saved = false;
    }
    if (!self)
        co_return saved;
    if (saved)
        _lastOpenedStepId = stepId;
    else
        _error = saveErrorText;
    _isOpening = false;
    _notify();
    co_return saved;
}
