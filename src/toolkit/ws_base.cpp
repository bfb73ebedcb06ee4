/*
 * Keeps each widget's properties as text and turns a numbered trigger into calls of the procedures
 * bound to it. Setting a property writes the map and then calls propertyChanged, which passes the
 * properties it knows on to the Qt widget, once one has been adopted. A trigger goes through the
 * guards, then the widget's own procedures, then the observers. Procedures known only by name are
 * found in a registry that WSCfunctionRegister objects fill and empty. Listed widgets also enter
 * one shared list, which finds them by class and name and can destroy them all.
 */
#include "toolkit/ws_base.h"

#include "toolkit/ws_qt.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Built on first use, so a register object with static storage can add itself before main,
// whatever the order in which source files are initialised.
std::map<std::string, WSCprocedureFunction>& functionRegistry()
{
    static std::map<std::string, WSCprocedureFunction> registry;
    return registry;
}

std::string decimal(long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

} // namespace

// Only the low 16 bits are kept: "70000" gives 4464 and "-1" gives 65535.
WSCvariant::operator unsigned short() const
{
    return static_cast<unsigned short>(std::strtol(text_.c_str(), nullptr, 10));
}

WSCfunctionRegister::WSCfunctionRegister(const char* name, WSCprocedureFunction function) : name_(name)
{
    functionRegistry()[name_] = function;
}

WSCfunctionRegister::~WSCfunctionRegister()
{
    functionRegistry().erase(name_);
}

WSCprocedureFunction WSCfunctionRegister::lookup(const std::string& name)
{
    const auto it = functionRegistry().find(name);
    return it == functionRegistry().end() ? nullptr : it->second;
}

std::vector<std::string> WSCfunctionRegister::names()
{
    std::vector<std::string> result;
    for (const auto& entry : functionRegistry())
        result.push_back(entry.first);
    return result;
}

void WSCprocedure::setFunction(WSCprocedureFunction function, const char* registeredName)
{
    function_ = function;
    functionName_ = registeredName ? registeredName : "";
}

void WSCprocedure::run(WSCbase* widget) const
{
    // A function set directly wins. A name is looked up again at each run, so it may be registered
    // after the binding was made; an unknown name does nothing.
    WSCprocedureFunction function = function_ ? function_ : WSCfunctionRegister::lookup(functionName_);
    if (function)
        function(widget);
}

WSCbase::WSCbase(WSCbase* parent, const char* instanceName, bool listed)
    : parent_(parent), instanceName_(instanceName ? instanceName : ""), listed_(listed)
{
    if (listed_)
        WSGIappObjectList()->add(this);
}

WSCbase::~WSCbase()
{
    if (listed_)
        WSGIappObjectList()->remove(this);
    // The delete emits destroyed, so adopt's lambda still writes to this object; that works
    // because members outlive the destructor's body.
    delete widget_; // null when it went with its parent's
}

void WSCbase::adopt(QWidget* widget)
{
    widget_ = widget;
    QObject::connect(widget, &QObject::destroyed, [this] { widget_ = nullptr; });
}

// WSGFcast turns the void pointer straight back into a T*, so an override must return this as
// exactly the class that was named.
void* WSCbase::cast(const char* className)
{
    return std::strcmp(className, kClassName) == 0 ? static_cast<void*>(this) : nullptr;
}

void WSCbase::setPropertyV(const char* name, const char* value)
{
    // Stored before the call below, because propertyChanged reads the value back from the map. A
    // null value is kept as empty text.
    properties_[name] = value ? value : "";
    propertyChanged(name);
}

void WSCbase::setPropertyV(const char* name, unsigned char value) { setPropertyV(name, decimal(value).c_str()); }
void WSCbase::setPropertyV(const char* name, unsigned short value) { setPropertyV(name, decimal(value).c_str()); }
void WSCbase::setPropertyV(const char* name, short value) { setPropertyV(name, decimal(value).c_str()); }
void WSCbase::setPropertyV(const char* name, long value) { setPropertyV(name, decimal(value).c_str()); }

WSCvariant WSCbase::getProperty(const char* name) const
{
    const auto it = properties_.find(name);
    return it == properties_.end() ? WSCvariant() : WSCvariant(it->second);
}

long WSCbase::longProperty(const char* name, long fallback) const
{
    long value = fallback;
    // sscanf leaves value alone when no number is found: "" gives the fallback, "12px" gives 12.
    std::sscanf(getProperty(name).getString(), "%ld", &value);
    return value;
}

// Takes ownership: the procedure must come from new and is deleted with the widget.
void WSCbase::addProcedure(WSCprocedure* procedure)
{
    procedures_.emplace_back(procedure);
}

namespace {

// Keyed by subscriber, in the order they first subscribed.
template <class Hook>
using Subscribers = std::vector<std::pair<std::string, Hook>>;

using Observer = std::function<void(WSCbase*, int)>;
using Guard = std::function<bool(WSCbase*, int)>;

Subscribers<Observer>& procedureObservers()
{
    static Subscribers<Observer> observers;
    return observers;
}

Subscribers<Guard>& procedureGuards()
{
    static Subscribers<Guard> guards;
    return guards;
}

template <class Hook>
void subscribe(Subscribers<Hook>& list, const std::string& subscriber, Hook hook)
{
    // The old entry is erased and the new one appended, so setting A, B and then A again leaves
    // the order B, A.
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == subscriber; });
    if (found != list.end())
        list.erase(found);
    if (hook)
        list.emplace_back(subscriber, std::move(hook));
}

} // namespace

void WSGFsetProcedureGuard(const std::string& subscriber, std::function<bool(WSCbase*, int)> guard)
{
    subscribe(procedureGuards(), subscriber, std::move(guard));
}

void WSGFsetProcedureObserver(const std::string& subscriber, std::function<void(WSCbase*, int)> observer)
{
    subscribe(procedureObservers(), subscriber, std::move(observer));
}

void WSCbase::execProcedure(int trigger)
{
    // The first refusal ends the call, so neither later guards nor the observers hear of the
    // trigger. The loop walks the live list: a guard must not change guard subscriptions while it
    // is being asked.
    for (const auto& [subscriber, guard] : procedureGuards())
        if (!guard(this, trigger))
            return;
    // A procedure may bind further ones; index so that growing the list is safe.
    for (std::size_t i = 0; i < procedures_.size(); ++i)
        if (procedures_[i]->getTrigger() == trigger)
            procedures_[i]->run(this);
    // An observer may subscribe others; index for the same reason.
    const Subscribers<Observer>& observers = procedureObservers();
    for (std::size_t i = 0; i < observers.size(); ++i) {
        // Called through a copy, since an observer that replaces or removes itself destroys the
        // stored function while it runs.
        const Observer observer = observers[i].second;
        observer(this, trigger);
    }
}

void WSCbase::setVisible(bool visible)
{
    if (widget_)
        widget_->setVisible(visible);
}

void WSCbase::placeWidget()
{
    if (!widget_)
        return;
    // A missing size falls back to the widget's default; a negative one becomes 0.
    const long w = longProperty(WSNwidth, defaultWidth_);
    const long h = longProperty(WSNheight, defaultHeight_);
    widget_->setGeometry(int(longProperty(WSNx)), int(longProperty(WSNy)), int(std::max(0L, w)), int(std::max(0L, h)));
}

void WSCbase::propertyChanged(const std::string& name)
{
    if (!widget_)
        return;
    if (name == WSNx || name == WSNy || name == WSNwidth || name == WSNheight) {
        placeWidget();
    } else if (name == WSNvis) {
        // For a widget without a parent the value is only stored; setVisible is what shows it.
        if (parent_)
            widget_->setVisible(longProperty(WSNvis) != 0);
    } else if (name == WSNfont) {
        QFont font;
        if (WSGFfontOfTableEntry(longProperty(WSNfont, -1), font))
            widget_->setFont(font);
    }
}

WSCbase* WSCobjectList::getInstance(const char* className, const char* instanceName) const
{
    for (WSCbase* object : objects_)
        if (std::strcmp(object->getInstanceName(), instanceName) == 0 && object->cast(className))
            return object;
    return nullptr;
}

void WSCobjectList::remove(WSCbase* object)
{
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
}

void WSCobjectList::destroyAll()
{
    // Each delete shortens the list through the destructor, and may take further objects with it,
    // so the last entry is read afresh every time.
    while (!objects_.empty())
        delete objects_.back();
}

WSCobjectList* WSGIappObjectList()
{
    static WSCobjectList list;
    return &list;
}
