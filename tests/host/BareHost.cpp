/*
 * Implements a bare VST3 host that loads a bundle's shared library and factory, creates and wires
 * a component and its edit controller, drives them through activation, processing, state and
 * teardown, and records every call the plug-in makes back to its component handler. The Plugin
 * methods that call into the plug-in each open a CallTracker::Scope, so each recorded handler call
 * can be tagged as nested in a host call on its own thread, as running alongside host calls on
 * other threads, or as arriving after teardown. The host's own objects share HostObject's
 * counting, which starts at one so that owned() can adopt a freshly made object. Worker and
 * Watchdog turn a call that never returns into an abort with a message instead of a hung test.
 */
#include "BareHost.h"

#include <pluginterfaces/vst/ivstunits.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace BareHost
{
using namespace Steinberg;
using namespace Steinberg::Vst;

template <typename Interface>
tresult PLUGIN_API HostObject<Interface>::queryInterface (const TUID iid, void** obj)
{
    // Answers only for the one interface the object implements and for FUnknown; on success it
    // adds a reference that the caller must release, as COM lookup requires.
    if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<Interface*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

template <typename Interface>
uint32 PLUGIN_API HostObject<Interface>::release()
{
    // The count left is taken before the delete and returned from the local, so the object is
    // never touched after it frees itself; objects must therefore be made with new.
    const auto left = --refs;
    if (left == 0)
        delete this;
    return left;
}

//==============================================================================
namespace
{
// Shared by every tracker on the thread, so a handler call made inside a host call into another
// instance on the same thread also counts as nested.
thread_local int callDepth = 0;

// Stops at the first zero or after 128 code units, and turns each unit outside ASCII into '?', so
// a title "Gain" maps to "Gain" and any accented letter becomes '?'.
std::string toAscii (const String128 text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out += text[i] < 128 ? (char) text[i] : '?';
    return out;
}
} // namespace

// Raises the instance-wide count and this thread's depth together; the destructor lowers them in
// reverse order, so both stay balanced even when scopes nest.
CallTracker::Scope::Scope (CallTracker& tracker) : owner (tracker)
{
    ++owner.underWay;
    ++callDepth;
}

CallTracker::Scope::~Scope()
{
    --callDepth;
    --owner.underWay;
}

bool CallTracker::thisThreadIsInsideACall() noexcept { return callDepth > 0; }

//==============================================================================
std::string describe (const HandlerCall& call)
{
    // Indexed by the Method value, so this list must stay in the order of the HandlerCall::Method
    // enum.
    const char* names[] = { "beginEdit", "performEdit", "endEdit", "restartComponent" };
    std::string text = names[(int) call.method];

    if (call.method == HandlerCall::Method::restartComponent)
        text += " (flags " + std::to_string (call.flags) + ")";
    else
        text += " (id " + std::to_string (call.id) + ", " + std::to_string (call.value) + ")";

    // Nesting on the same thread is reported in preference to the count of calls on other threads;
    // only one of the two is ever described.
    if (call.nestedInHostCall)
        text += " inside a host call on the same thread";
    else if (call.hostCallsUnderWay > 0)
        text += " while " + std::to_string (call.hostCallsUnderWay) + " host call(s) ran on other threads";
    if (call.afterHandlerRemoved)
        text += " after setComponentHandler(nullptr)";
    if (call.afterTerminate)
        text += " after terminate()";
    return text;
}

ComponentHandler::ComponentHandler (std::shared_ptr<const CallTracker> callTracker) : tracker (std::move (callTracker)) {}

// The thread and host-call context are stamped when the plug-in calls, outside the lock; the
// notify follows the guarded push, so a waiter that wakes always sees the new call.
void ComponentHandler::record (HandlerCall call)
{
    call.thread = std::this_thread::get_id();
    call.nestedInHostCall = CallTracker::thisThreadIsInsideACall();
    call.hostCallsUnderWay = tracker->callsUnderWay();
    call.afterHandlerRemoved = handlerRemoved;
    call.afterTerminate = terminated;

    {
        const std::lock_guard<std::mutex> guard (lock);
        made.push_back (call);
    }

    changed.notify_all();
}

namespace
{
HandlerCall editCall (HandlerCall::Method method, ParamID id, double value = 0.0)
{
    HandlerCall call;
    call.method = method;
    call.id = id;
    call.value = value;
    return call;
}
} // namespace

tresult PLUGIN_API ComponentHandler::beginEdit (ParamID id)
{
    record (editCall (HandlerCall::Method::beginEdit, id));
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit (ParamID id, ParamValue value)
{
    record (editCall (HandlerCall::Method::performEdit, id, value));
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit (ParamID id)
{
    record (editCall (HandlerCall::Method::endEdit, id));
    return kResultOk;
}

// The hook is copied under the lock and run outside it, so a hook may itself call onRestart,
// calls() or restartsWith without deadlocking on the same mutex.
tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    std::function<void (int32)> hook;
    {
        const std::lock_guard<std::mutex> guard (lock);
        hook = restartHook;
    }

    // The host's own reaction first, as a host re-reads its values inside
    // the call; the call counts as made once that is over.
    if (hook)
        hook (flags);

    HandlerCall call;
    call.method = HandlerCall::Method::restartComponent;
    call.flags = flags;
    // Recorded only after the hook returns, so a waitForRestart that succeeds also means the
    // host's reaction has finished.
    record (call);
    return kResultOk;
}

std::vector<HandlerCall> ComponentHandler::calls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return made;
}

size_t ComponentHandler::restartsWith (int32 flag) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (size_t) std::count_if (made.begin(), made.end(), [flag] (const HandlerCall& c)
    {
        return c.method == HandlerCall::Method::restartComponent && (c.flags & flag) != 0;
    });
}

bool ComponentHandler::waitForRestart (int32 flag, size_t seen, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> guard (lock);
    // The predicate recounts matching restarts under the lock on each wake-up; `seen` is usually a
    // restartsWith result taken beforehand, e.g. 2 then waiting for a third.
    return changed.wait_for (guard, limit, [&]
    {
        return (size_t) std::count_if (made.begin(), made.end(), [flag] (const HandlerCall& c)
        {
            return c.method == HandlerCall::Method::restartComponent && (c.flags & flag) != 0;
        }) > seen;
    });
}

void ComponentHandler::onRestart (std::function<void (int32)> hook)
{
    const std::lock_guard<std::mutex> guard (lock);
    restartHook = std::move (hook);
}

//==============================================================================
tresult PLUGIN_API HostApplication::getName (String128 name)
{
    // Copies the terminating zero as well, so the nine code units written fit well inside
    // String128.
    const char* text = "BareHost";
    for (int i = 0;; ++i)
    {
        name[i] = (char16) text[i];
        if (text[i] == 0)
            break;
    }
    return kResultOk;
}

// Without this the plug-in cannot get message or attribute objects from the host, so component and
// controller can talk only through their direct connection.
tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** obj)
{
    // The controller and the component are connected directly: no messages.
    *obj = nullptr;
    return kNotImplemented;
}

//==============================================================================
tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // Clamps the count to the bytes left: with 10 bytes, position 8 and 4 asked for, 2 are copied.
    // A read at the end succeeds with 0 bytes.
    const auto count = (size_t) std::max<int32> (0, std::min<int32> (numBytes, (int32) (bytes.size() - position)));
    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, count);
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;
    // Grows the buffer to cover the write; a gap left by seeking past the end is zero-filled by
    // resize, e.g. size 4, position 6, two bytes written gives size 8 with bytes 4 and 5 zero.
    if (bytes.size() < position + (size_t) numBytes)
        bytes.resize (position + (size_t) numBytes);
    std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
    position += (size_t) numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // The set mode uses pos as it stands, cur is relative to the position and end to the size; a
    // negative result is refused, a position past the end is allowed.
    int64 target = pos;
    if (mode == kIBSeekCur)
        target += (int64) position;
    else if (mode == kIBSeekEnd)
        target += (int64) bytes.size();

    if (target < 0)
        return kInvalidArgument;

    position = (size_t) target;
    if (result != nullptr)
        *result = target;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = (int64) position;
    return kResultOk;
}

//==============================================================================
tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= (int32) points.size())
        return kInvalidArgument;
    sampleOffset = points[(size_t) index].first;
    value = points[(size_t) index].second;
    return kResultOk;
}

// Points are appended in the order given, not sorted by sample offset.
tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, ParamValue value, int32& index)
{
    index = (int32) points.size();
    points.emplace_back (sampleOffset, value);
    return kResultOk;
}

// Gathers the changes into one queue per parameter in order of first appearance: {id 3 at 0, id 5
// at 0, id 3 at 64} gives queue 3 with two points and queue 5 with one.
ParameterChanges::ParameterChanges (const std::vector<Change>& changes, std::function<void()> firstRead)
    : hook (std::move (firstRead))
{
    for (const auto& change : changes)
    {
        auto found = std::find_if (queues.begin(), queues.end(), [&] (const IPtr<ParamValueQueue>& q)
        {
            return q->getParameterId() == change.id;
        });

        if (found == queues.end())
        {
            queues.push_back (owned (new ParamValueQueue (change.id)));
            found = queues.end() - 1;
        }

        int32 index = 0;
        (*found)->addPoint (change.sampleOffset, change.value, index);
    }
}

// Runs the hook at most once per object, on whichever of getParameterCount or getParameterData the
// plug-in calls first; addParameterData does not trigger it.
void ParameterChanges::firstReadHook()
{
    if (fired)
        return;
    fired = true;
    if (hook)
        hook();
}

int32 PLUGIN_API ParameterChanges::getParameterCount()
{
    firstReadHook();
    return (int32) queues.size();
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    firstReadHook();
    return index >= 0 && index < (int32) queues.size() ? queues[(size_t) index].get() : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const ParamID& id, int32& index)
{
    // Appends a new queue even when one for the id already exists.
    index = (int32) queues.size();
    queues.push_back (owned (new ParamValueQueue (id)));
    return queues.back().get();
}

//==============================================================================
void HandlerRegistry::add (IPtr<ComponentHandler> handler)
{
    const std::lock_guard<std::mutex> guard (lock);
    handlers.push_back (handler);
}

// Takes the registry lock and then each handler's own lock inside calls(), always in that order.
std::vector<HandlerCall> HandlerRegistry::callsAfterTeardown() const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<HandlerCall> late;

    for (const auto& handler : handlers)
        for (const auto& call : handler->calls())
            if (call.afterHandlerRemoved || call.afterTerminate)
                late.push_back (call);

    return late;
}

//==============================================================================
std::shared_ptr<Module> Module::load (const std::string& bundlePath, std::string& error)
{
    // A path not ending in ".so" is taken as a bundle directory: "/x/Gain.vst3" has trailing
    // slashes stripped, its last component cut at ".vst3", and becomes
    // "/x/Gain.vst3/Contents/x86_64-linux/Gain.so".
    std::string library = bundlePath;

    if (library.size() < 3 || library.compare (library.size() - 3, 3, ".so") != 0)
    {
        auto stem = bundlePath;
        while (! stem.empty() && stem.back() == '/')
            stem.pop_back();
        stem = stem.substr (stem.find_last_of ('/') + 1);
        stem = stem.substr (0, stem.rfind (".vst3"));
        library = bundlePath + "/Contents/x86_64-linux/" + stem + ".so";
    }

    // The constructor is private, so make_shared cannot reach it. Every early return below drops
    // this pointer, and the destructor then undoes whatever was done so far.
    std::shared_ptr<Module> module (new Module());
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than mid-call;
    // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    module->handle = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (module->handle == nullptr)
    {
        error = std::string ("dlopen failed: ") + dlerror();
        return {};
    }

    // ModuleEntry is optional; `entered` is set only after it succeeds, so the destructor calls
    // ModuleExit only to match a successful entry.
    if (auto* entry = (bool (*) (void*)) dlsym (module->handle, "ModuleEntry"))
    {
        if (! entry (module->handle))
        {
            error = "ModuleEntry failed";
            return {};
        }
        module->entered = true;
    }

    auto* getFactory = (IPluginFactory * (PLUGIN_API*) ()) dlsym (module->handle, "GetPluginFactory");

    if (getFactory == nullptr || getFactory() == nullptr)
    {
        error = "no GetPluginFactory";
        return {};
    }

    // owned() adopts the reference that GetPluginFactory returns, without adding another.
    module->pluginFactory = owned (getFactory());

    // Takes the first class whose category is the audio-effect class and ignores any later ones.
    for (int32 i = 0; i < module->pluginFactory->countClasses(); ++i)
    {
        PClassInfo info;
        if (module->pluginFactory->getClassInfo (i, &info) == kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (module->effectClass, info.cid, sizeof (TUID));
            return module;
        }
    }

    error = "the factory has no audio effect class";
    return {};
}

Module::~Module()
{
    // The factory is released before ModuleExit and dlclose, because its code lives in the library
    // being unloaded.
    pluginFactory = nullptr;

    if (entered)
        if (auto* exit = (bool (*)()) dlsym (handle, "ModuleExit"))
            exit();

    if (handle != nullptr)
        dlclose (handle);
}

//==============================================================================
std::unique_ptr<Plugin> Plugin::create (std::shared_ptr<Module> module, std::string& error)
{
    // A failed step returns an empty pointer; the partly built instance is destroyed and its
    // destructor runs tearDown.
    std::unique_ptr<Plugin> plugin (new Plugin());
    auto& p = *plugin;
    p.module = module;
    p.host = owned (new HostApplication());
    // The handler shares this instance's tracker and joins the module's registry, so it stays
    // alive and recording after the Plugin is gone.
    p.componentHandler = owned (new ComponentHandler (p.calls));
    module->handlers()->add (p.componentHandler);

    // Covers every call create makes into the plug-in, so a handler call made during initialize is
    // marked as nested.
    const CallTracker::Scope scope (*p.calls);
    IComponent* component = nullptr;

    if (module->factory().createInstance (module->audioEffectClass(), IComponent::iid, (void**) &component) != kResultOk
        || component == nullptr)
    {
        error = "the factory makes no component";
        return {};
    }

    p.component = owned (component);

    if (p.component->initialize (p.host) != kResultOk)
    {
        error = "the component does not initialise";
        return {};
    }

    p.processor = FUnknownPtr<IAudioProcessor> (p.component);

    if (p.processor == nullptr)
    {
        error = "the component is no audio processor";
        return {};
    }

    // When the component also implements the controller interface, it serves as its own
    // controller: no second object, no connection, and only one terminate later.
    p.controller = FUnknownPtr<IEditController> (p.component);

    if (p.controller == nullptr)
    {
        TUID controllerClass {};
        IEditController* controller = nullptr;

        if (p.component->getControllerClassId (controllerClass) != kResultOk
            || module->factory().createInstance (controllerClass, IEditController::iid, (void**) &controller) != kResultOk
            || controller == nullptr)
        {
            error = "no edit controller";
            return {};
        }

        p.controller = owned (controller);
        p.separateController = true;

        if (p.controller->initialize (p.host) != kResultOk)
        {
            error = "the controller does not initialise";
            return {};
        }

        p.componentPoint = FUnknownPtr<IConnectionPoint> (p.component);
        p.controllerPoint = FUnknownPtr<IConnectionPoint> (p.controller);

        // Each side is connected to the other; `connected` tells tearDown to disconnect both.
        if (p.componentPoint != nullptr && p.controllerPoint != nullptr)
        {
            p.componentPoint->connect (p.controllerPoint);
            p.controllerPoint->connect (p.componentPoint);
            p.connected = true;
        }
    }

    p.controller->setComponentHandler (p.componentHandler);

    // Indexes by ASCII title, where a later duplicate title overwrites an earlier one; indexes
    // whose info fails are skipped. If several parameters carry the bypass or program flag, the
    // last one wins.
    for (int32 i = 0; i < p.controller->getParameterCount(); ++i)
    {
        ParameterInfo info {};
        if (p.controller->getParameterInfo (i, info) != kResultOk)
            continue;

        p.ids.byTitle[toAscii (info.title)] = info.id;

        if ((info.flags & ParameterInfo::kIsBypass) != 0)
        {
            p.ids.bypass = info.id;
            p.ids.hasBypass = true;
        }

        if ((info.flags & ParameterInfo::kIsProgramChange) != 0)
        {
            p.ids.program = info.id;
            p.ids.programSteps = info.stepCount;
            p.ids.hasProgram = true;
        }
    }

    return plugin;
}

Plugin::~Plugin() { tearDown(); }

ParamID Plugin::id (const std::string& title) const
{
    const auto found = ids.byTitle.find (title);
    // An unknown title gives ParamID(-1), which wraps to the largest ParamID.
    return found != ids.byTitle.end() ? found->second : ParamID (-1);
}

bool Plugin::activate (int32 processMode, double sampleRate, int maxBlock)
{
    const CallTracker::Scope scope (*calls);
    // One stereo bus in and out; if the plug-in refuses it, activation stops before
    // setupProcessing. The activateBus results are not checked.
    SpeakerArrangement stereo[] = { SpeakerArr::kStereo };

    if (processor->setBusArrangements (stereo, 1, stereo, 1) != kResultOk)
        return false;

    component->activateBus (kAudio, kInput, 0, true);
    component->activateBus (kAudio, kOutput, 0, true);

    // Fields in the order processMode, sample size, largest block, sample rate.
    ProcessSetup setup { processMode, kSample32, maxBlock, sampleRate };
    if (processor->setupProcessing (setup) != kResultOk)
        return false;

    mode = processMode;
    // `active` follows setActive's result, so tearDown deactivates only a component that accepted
    // activation.
    active = component->setActive (true) == kResultOk;
    return active;
}

void Plugin::setProcessing (bool shouldProcess)
{
    const CallTracker::Scope scope (*calls);
    processor->setProcessing (shouldProcess);
    processing = shouldProcess;
}

void Plugin::reset()
{
    // Turns processing off whatever the `processing` flag says, and always leaves it on.
    const CallTracker::Scope scope (*calls);
    processor->setProcessing (false);
    component->setActive (false);
    component->setActive (true);
    processor->setProcessing (true);
    processing = true;
}

tresult Plugin::setParameter (ParamID id, double normalised)
{
    const CallTracker::Scope scope (*calls);
    return controller->setParamNormalized (id, normalised);
}

double Plugin::parameter (ParamID id)
{
    const CallTracker::Scope scope (*calls);
    return controller->getParamNormalized (id);
}

void Plugin::process (const float* const* input, float* const* output, int frames, ParameterChanges& changes)
{
    AudioBusBuffers in, out;
    in.numChannels = 2;
    // The bus structure takes mutable channel pointers, so the input is passed through const_cast;
    // the channel count is fixed at two.
    in.channelBuffers32 = const_cast<float**> (input);
    out.numChannels = 2;
    out.channelBuffers32 = const_cast<float**> (output);

    // A fresh output list for each call, dropped afterwards, so anything the plug-in reports back
    // through it is not kept.
    ParameterChanges outputChanges;
    ProcessData data;
    data.processMode = mode;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &outputChanges;

    // The scope opens just around process, so a handler call made from inside it is marked as
    // nested.
    const CallTracker::Scope scope (*calls);
    processor->process (data);
}

std::vector<char> Plugin::state()
{
    auto stream = owned (new MemoryStream());
    const CallTracker::Scope scope (*calls);
    component->getState (stream);
    // Returns a copy of the stream's bytes; the stream itself is released here.
    return stream->data();
}

bool Plugin::restore (const std::vector<char>& state)
{
    const CallTracker::Scope scope (*calls);
    auto stream = owned (new MemoryStream (state));

    if (component->setState (stream) != kResultOk)
        return false;

    if (separateController)
    {
        // A separate controller reads the same bytes again from the start; its result does not
        // affect the return value.
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (stream);
    }

    return true;
}

void Plugin::tearDown()
{
    // Runs at most once, so an explicit call followed by the destructor is harmless.
    if (tornDown || component == nullptr)
        return;

    // The order is processing off, deactivate, disconnect, remove the handler, then terminate
    // controller before component.
    tornDown = true;
    {
        const CallTracker::Scope scope (*calls);

        if (processing)
            processor->setProcessing (false);
        if (active)
            component->setActive (false);

        if (connected)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        controller->setComponentHandler (nullptr);
        // Both marks are set only after setComponentHandler(nullptr) returns, so calls made during
        // that call are not flagged but any made during terminate are.
        componentHandler->markHandlerRemoved();
        componentHandler->markTerminated();

        if (separateController)
            controller->terminate();
        component->terminate();
    }

    // Released after the scope closes, so calls a plug-in makes while its objects are destroyed
    // are not marked as nested.
    componentPoint = nullptr;
    controllerPoint = nullptr;
    controller = nullptr;
    processor = nullptr;
    component = nullptr;
}

//==============================================================================
Worker::Worker (std::string workerName, std::chrono::seconds callLimit)
    : name (std::move (workerName)), limit (callLimit), thread ([this] { run(); })
{
    // Blocks until run() has stored its thread id, so id() is valid once the constructor returns.
    // The thread is the last member declared, so the lock and state exist before run() starts.
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this] { return threadId != std::thread::id(); });
}

Worker::~Worker()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // A job already pending still runs before the thread exits, because run() leaves only when
        // no job is pending.
        quit = true;
    }
    changed.notify_all();
    thread.join();
}

void Worker::call (std::function<void()> job)
{
    std::unique_lock<std::mutex> guard (lock);
    // Hands over one job and blocks until run() clears `busy`.
    pending = std::move (job);
    busy = true;
    changed.notify_all();

    // Returns false only if `busy` is still set after the limit, e.g. after 60 s by default; the
    // process then aborts with the worker's name.
    if (! changed.wait_for (guard, limit, [this] { return ! busy; }))
    {
        std::fprintf (stderr, "FAILED: a job on the %s thread did not end within %d s: a deadlock\n", name.c_str(),
                      (int) limit.count());
        std::fflush (stderr);
        std::abort();
    }
}

void Worker::run()
{
    std::unique_lock<std::mutex> guard (lock);
    threadId = std::this_thread::get_id();
    changed.notify_all();

    for (;;)
    {
        changed.wait (guard, [this] { return quit || pending != nullptr; });
        // Woken with no job means quit was set.
        if (pending == nullptr)
            return;

        auto job = std::move (pending);
        pending = nullptr;
        // The job runs without the lock, so call() can keep waiting on the condition and the job
        // may take a long time without blocking the handover.
        guard.unlock();
        job();
        guard.lock();
        busy = false;
        changed.notify_all();
    }
}

//==============================================================================
Watchdog::Watchdog (std::string what, std::chrono::seconds limit)
    : thread ([this, what = std::move (what), limit]
      {
          std::unique_lock<std::mutex> guard (lock);
          // Aborts the whole process from this thread unless the destructor disarms it within the
          // limit.
          if (! changed.wait_for (guard, limit, [this] { return disarmed; }))
          {
              std::fprintf (stderr, "FAILED: %s did not end within %d s: a deadlock\n", what.c_str(), (int) limit.count());
              std::fflush (stderr);
              std::abort();
          }
      })
{
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        disarmed = true;
    }
    changed.notify_all();
    thread.join();
}

void onAnotherThread (const std::function<void()>& job)
{
    // A new thread for each job, joined before returning; an exception escaping the job ends the
    // process through std::terminate.
    std::thread other (job);
    other.join();
}
} // namespace BareHost
