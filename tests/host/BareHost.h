#pragma once

// A VST3 host written against the SDK's interfaces alone, with no JUCE hosting
// layer between it and the plug-in: it decides itself which thread makes each
// call, and sees every call the plug-in makes back.

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace BareHost
{
using Steinberg::IPtr;
using Steinberg::tresult;
using Steinberg::Vst::ParamID;

// The reference counting and interface lookup of the host's own objects.
template <typename Interface>
class HostObject : public Interface
{
public:
    virtual ~HostObject() = default;

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
    Steinberg::uint32 PLUGIN_API release() override;

private:
    std::atomic<Steinberg::uint32> refs { 1 };
};

// The host's bookkeeping of its calls into one plug-in instance: how many are
// under way on any thread, and whether this thread is inside one.
class CallTracker
{
public:
    class Scope
    {
    public:
        explicit Scope (CallTracker& tracker);
        ~Scope();
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        CallTracker& owner;
    };

    int callsUnderWay() const noexcept { return underWay.load(); }
    static bool thisThreadIsInsideACall() noexcept;

private:
    std::atomic<int> underWay { 0 };
};

// One call the plug-in made to the host's component handler.
struct HandlerCall
{
    enum class Method { beginEdit, performEdit, endEdit, restartComponent };

    Method method = Method::restartComponent;
    ParamID id = 0;
    double value = 0.0;
    Steinberg::int32 flags = 0;
    std::thread::id thread;
    bool nestedInHostCall = false; // made on a thread that was inside a host call into the plug-in
    int hostCallsUnderWay = 0;
    bool afterHandlerRemoved = false;
    bool afterTerminate = false;
};

std::string describe (const HandlerCall& call);

class ComponentHandler final : public HostObject<Steinberg::Vst::IComponentHandler>
{
public:
    explicit ComponentHandler (std::shared_ptr<const CallTracker> tracker);

    tresult PLUGIN_API beginEdit (ParamID id) override;
    tresult PLUGIN_API performEdit (ParamID id, Steinberg::Vst::ParamValue value) override;
    tresult PLUGIN_API endEdit (ParamID id) override;
    tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    std::vector<HandlerCall> calls() const;
    size_t restartsWith (Steinberg::int32 flag) const;

    // Waits for the plug-in to have asked for a restart with the flag more
    // than `seen` times; false when none came within the limit.
    bool waitForRestart (Steinberg::int32 flag, size_t seen, std::chrono::milliseconds limit) const;

    // Runs inside every restartComponent, on the plug-in's thread.
    void onRestart (std::function<void (Steinberg::int32)> hook);

    void markHandlerRemoved() { handlerRemoved = true; }
    void markTerminated() { terminated = true; }

private:
    void record (HandlerCall call);

    std::shared_ptr<const CallTracker> tracker;
    std::atomic<bool> handlerRemoved { false }, terminated { false };
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<HandlerCall> made;
    std::function<void (Steinberg::int32)> restartHook;
};

class HostApplication final : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
};

class MemoryStream final : public HostObject<Steinberg::IBStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<char> contents) : bytes (std::move (contents)) {}

    tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    const std::vector<char>& data() const noexcept { return bytes; }

private:
    std::vector<char> bytes;
    size_t position = 0;
};

class ParamValueQueue final : public HostObject<Steinberg::Vst::IParamValueQueue>
{
public:
    explicit ParamValueQueue (ParamID id) : paramId (id) {}

    ParamID PLUGIN_API getParameterId() override { return paramId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }
    tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                 Steinberg::Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                 Steinberg::int32& index) override;

private:
    ParamID paramId;
    std::vector<std::pair<Steinberg::int32, double>> points;
};

// A value a process call brings, at a sample of its block.
struct Change
{
    ParamID id = 0;
    double value = 0.0;
    int sampleOffset = 0;
};

// The changes of one process call. The first time the plug-in reads them it
// runs the hook: inside the call, before its changes are applied.
class ParameterChanges final : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    ParameterChanges() = default;
    ParameterChanges (const std::vector<Change>& changes, std::function<void()> firstRead);

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, Steinberg::int32& index) override;

private:
    void firstReadHook();

    std::vector<IPtr<ParamValueQueue>> queues;
    std::function<void()> hook;
    bool fired = false;
};

// Every component handler given to an instance of the module, kept alive
// until the module is unloaded: a call that a plug-in makes after its
// teardown then lands in a live object and is recorded.
class HandlerRegistry
{
public:
    void add (IPtr<ComponentHandler> handler);
    std::vector<HandlerCall> callsAfterTeardown() const;

private:
    mutable std::mutex lock;
    std::vector<IPtr<ComponentHandler>> handlers;
};

// The loaded bundle: dlopen, ModuleEntry, the factory; ModuleExit and dlclose
// when the last instance made from it has gone.
class Module
{
public:
    static std::shared_ptr<Module> load (const std::string& bundlePath, std::string& error);
    ~Module();

    Steinberg::IPluginFactory& factory() const noexcept { return *pluginFactory; }
    const Steinberg::TUID& audioEffectClass() const noexcept { return effectClass; }

    // Outlives the module, so that calls made while it exits are seen too.
    std::shared_ptr<HandlerRegistry> handlers() const { return registry; }

private:
    Module() = default;

    std::shared_ptr<HandlerRegistry> registry = std::make_shared<HandlerRegistry>();
    void* handle = nullptr;
    bool entered = false;
    IPtr<Steinberg::IPluginFactory> pluginFactory;
    Steinberg::TUID effectClass {};
};

struct ParameterIds
{
    std::map<std::string, ParamID> byTitle;
    ParamID bypass = 0, program = 0;
    int programSteps = 0;
    bool hasBypass = false, hasProgram = false;
};

// One instance of the plug-in: its component and edit controller, initialised
// and connected as a host does. Every call into it is counted by the tracker.
class Plugin
{
public:
    static std::unique_ptr<Plugin> create (std::shared_ptr<Module> module, std::string& error);
    ~Plugin();

    const ParameterIds& parameters() const noexcept { return ids; }
    ParamID id (const std::string& title) const;

    // Keeps the handler alive beyond the plug-in, so that a late call lands in
    // a live object and is recorded.
    IPtr<ComponentHandler> handler() const { return componentHandler; }

    // Stereo in and out, the processing mode, 32-bit float, then setActive(true).
    bool activate (Steinberg::int32 processMode, double sampleRate, int maxBlock);
    void setProcessing (bool processing);
    // What a host's reset does: processing off, deactivated, activated, on.
    void reset();
    // The processing mode the next process calls tell.
    void setProcessMode (Steinberg::int32 processMode) { mode = processMode; }

    tresult setParameter (ParamID id, double normalised);
    double parameter (ParamID id);

    // One process call of `frames` stereo frames, with the changes given.
    void process (const float* const* input, float* const* output, int frames, ParameterChanges& changes);

    std::vector<char> state();
    bool restore (const std::vector<char>& state);

    // The host's teardown, in its usual order; the destructor does it too.
    void tearDown();

private:
    Plugin() = default;

    std::shared_ptr<Module> module;
    std::shared_ptr<CallTracker> calls = std::make_shared<CallTracker>();
    IPtr<HostApplication> host;
    IPtr<ComponentHandler> componentHandler;
    IPtr<Steinberg::Vst::IComponent> component;
    IPtr<Steinberg::Vst::IAudioProcessor> processor;
    IPtr<Steinberg::Vst::IEditController> controller;
    IPtr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
    bool separateController = false, connected = false, active = false, processing = false, tornDown = false;
    Steinberg::int32 mode = Steinberg::Vst::kRealtime;
    ParameterIds ids;
};

// A thread of the host that runs one job at a time, handed over by another
// thread that waits for it. A job that has not ended within the limit is
// taken for a deadlock: the process stops with the job's name.
class Worker
{
public:
    explicit Worker (std::string name, std::chrono::seconds limit = std::chrono::seconds (60));
    ~Worker();

    void call (std::function<void()> job);
    std::thread::id id() const noexcept { return threadId; }

private:
    void run();

    std::string name;
    std::chrono::seconds limit;
    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> pending;
    bool busy = false, quit = false;
    std::thread::id threadId;
    std::thread thread;
};

// Stops the process with a message unless disarmed within the limit: a call
// that never returns fails the test instead of hanging it.
class Watchdog
{
public:
    Watchdog (std::string what, std::chrono::seconds limit);
    ~Watchdog();

private:
    std::mutex lock;
    std::condition_variable changed;
    bool disarmed = false;
    std::thread thread;
};

// Runs the job on a thread of its own and waits for it.
void onAnotherThread (const std::function<void()>& job);
} // namespace BareHost
