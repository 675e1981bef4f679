/*
 * Records a processor's parameter gestures and values as the host hears them, so a test can check
 * their order. The listener callbacks append begin, value and end events under a mutex. read
 * replays those events into gestures and lists of faults, open gestures and stray values, while
 * clear empties the log between steps. The processor must outlive the log, since the destructor
 * removes the listener.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <mutex>
#include <vector>

// What a host hears of a processor's parameters: change gestures and values,
// in the order they come, from whichever thread.
class GestureLog : public juce::AudioProcessorListener
{
public:
    struct Gesture
    {
        int index = -1;
        std::vector<float> values;
    };

    // The events split into gestures; every gesture begun while one of the
    // same parameter is open or ended without a beginning; the gestures still
    // open; and every value of a parameter with no gesture open.
    struct Reading
    {
        std::vector<Gesture> gestures;
        juce::StringArray faults;
        juce::StringArray open;
        juce::StringArray strays;
        int values = 0;
    };

    explicit GestureLog (juce::AudioProcessor& processor) : processor_ (processor) { processor_.addListener (this); }
    ~GestureLog() override { processor_.removeListener (this); }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        events_.clear();
    }

    Reading read() const
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        Reading reading;
        // Maps a parameter index to the position of its open gesture in reading.gestures.
        std::map<int, size_t> open;

        for (const auto& e : events_)
        {
            const auto found = open.find (e.index);
            const auto name = nameOf (e.index);

            switch (e.kind)
            {
                case Kind::begin:
                    if (found != open.end())
                        reading.faults.add (name + " begun again inside its gesture");
                    // A begin inside an open gesture is reported and then replaces it, so later
                    // values go to the new gesture.
                    open[e.index] = reading.gestures.size();
                    reading.gestures.push_back ({ e.index, {} });
                    break;

                case Kind::value:
                    ++reading.values;
                    // Every value is counted, whether or not a gesture holds it.
                    if (found == open.end())
                        reading.strays.add (name + " = " + juce::String (e.value) + " outside a gesture");
                    else
                        reading.gestures[found->second].values.push_back (e.value);
                    break;

                case Kind::end:
                    if (found == open.end())
                        reading.faults.add (name + " ended without a beginning");
                    else
                        open.erase (found);
                    break;
            }
        }

        for (const auto& o : open)
            reading.open.add (nameOf (o.first));

        return reading;
    }

    juce::String nameOf (int index) const
    {
        // juce::Array's operator[] yields nullptr out of range, so an unknown index falls back to
        // a numbered name.
        if (auto* parameter = processor_.getParameters()[index])
            return parameter->getName (64);
        return "parameter " + juce::String (index);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { add ({ Kind::value, index, value }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ({ Kind::begin, index, 0.0f }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ({ Kind::end, index, 0.0f }); }

private:
    enum class Kind
    {
        begin,
        value,
        end
    };

    struct Event
    {
        Kind kind;
        int index;
        float value;
    };

    void add (const Event& event)
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        events_.push_back (event);
    }

    juce::AudioProcessor& processor_;
    // Mutable so that the const read can lock it.
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};
