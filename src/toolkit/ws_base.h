// Widgets as the application sees them: named objects holding text properties, with event
// procedures bound to numbered triggers. No GUI library header is needed to use them.
#pragma once

#include "toolkit/ws_device.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class WSCbase;

// Property names.
inline constexpr const char* WSNname = "name";
inline constexpr const char* WSNtitleString = "titleString";
inline constexpr const char* WSNlabelString = "labelString";
inline constexpr const char* WSNx = "x";
inline constexpr const char* WSNy = "y";
inline constexpr const char* WSNwidth = "width";
inline constexpr const char* WSNheight = "height";
inline constexpr const char* WSNvis = "vis";
inline constexpr const char* WSNfont = "font";
inline constexpr const char* WSNinterCur = "interCur";
inline constexpr const char* WSNmenuItems = "menuItems";
inline constexpr const char* WSNbackBlinkColor = "backBlinkColor";
inline constexpr const char* WSNworkBackColor = "workBackColor";
inline constexpr const char* WSNminimum = "minimum";
inline constexpr const char* WSNmaximum = "maximum";
inline constexpr const char* WSNvalue = "value";
inline constexpr const char* WSNdragInterval = "dragInterval";
inline constexpr const char* WSNfileName = "fileName";
inline constexpr const char* WSNfilePatterns = "filePatterns";

// Triggers.
inline constexpr int WSEV_INITIALIZE = 0;
inline constexpr int WSEV_ACTIVATE = 2;
inline constexpr int WSEV_VALUE_CHANGE = 3;
inline constexpr int WSEV_EXPOSE = 9;

using WSCprocedureFunction = void (*)(WSCbase*);

// A property value: decimal text for numbers.
class WSCvariant {
public:
    WSCvariant() = default;
    WSCvariant(const char* text) : text_(text ? text : "") {}
    WSCvariant(const std::string& text) : text_(text) {}
    const char* getString() const { return text_.c_str(); }
    // Parsed like "%ld" and narrowed; text that does not start with a number gives 0.
    operator unsigned short() const;

private:
    std::string text_;
};

class WSCstring {
public:
    WSCstring() = default;
    WSCstring(const char* text) : text_(text ? text : "") {}
    WSCstring(const WSCvariant& value) : text_(value.getString()) {}
    WSCstring& operator=(const char* text) { text_ = text ? text : ""; return *this; }
    WSCstring& operator=(const WSCvariant& value) { text_ = value.getString(); return *this; }
    const char* getString() const { return text_.c_str(); }
    void setString(const char* text) { text_ = text ? text : ""; }
    operator const char*() const { return text_.c_str(); }
    operator WSCvariant() const { return WSCvariant(text_); }

private:
    std::string text_;
};

// Makes a procedure known by name for as long as it lives.
class WSCfunctionRegister {
public:
    WSCfunctionRegister(const char* name, WSCprocedureFunction function);
    ~WSCfunctionRegister();
    WSCfunctionRegister(const WSCfunctionRegister&) = delete;
    WSCfunctionRegister& operator=(const WSCfunctionRegister&) = delete;

    static WSCprocedureFunction lookup(const std::string& name);
    static std::vector<std::string> names();

private:
    std::string name_;
};

// A binding of an event procedure to a trigger of one widget.
class WSCprocedure {
public:
    WSCprocedure(const char* name, int trigger) : name_(name), trigger_(trigger) {}
    void setFunction(WSCprocedureFunction function, const char* registeredName);
    const std::string& getName() const { return name_; }
    const std::string& getFunctionName() const { return functionName_; }
    int getTrigger() const { return trigger_; }
    void run(WSCbase* widget) const;

private:
    std::string name_;
    int trigger_;
    WSCprocedureFunction function_ = nullptr;
    std::string functionName_;
};

class WSCbase {
public:
    static constexpr const char* kClassName = "WSCbase";

    // listed: found by WSGIappObjectList() (the application's dialogs are not).
    WSCbase(WSCbase* parent, const char* instanceName, bool listed = true);
    virtual ~WSCbase();
    WSCbase(const WSCbase&) = delete;
    WSCbase& operator=(const WSCbase&) = delete;

    virtual const char* getClassName() const { return kClassName; }
    // This object as the named class, or null when it is not one.
    virtual void* cast(const char* className);
    // Makes the on-screen widget; called once, right after construction.
    virtual void initialize() {}

    void setPropertyV(const char* name, const char* value);
    void setPropertyV(const char* name, unsigned char value);
    void setPropertyV(const char* name, unsigned short value);
    void setPropertyV(const char* name, short value);
    void setPropertyV(const char* name, long value);
    void setProperty(const char* name, const WSCvariant& value) { setPropertyV(name, value.getString()); }
    WSCvariant getProperty(const char* name) const;

    virtual void addProcedure(WSCprocedure* procedure);
    const std::vector<std::unique_ptr<WSCprocedure>>& procedures() const { return procedures_; }
    // Runs every procedure bound to the trigger, in the order they were added.
    void execProcedure(int trigger);

    virtual WSDdev* getdev() { return nullptr; }
    void setVisible(bool visible);

    const char* getInstanceName() const { return instanceName_.c_str(); }
    WSCbase* getParent() const { return parent_; }
    // The on-screen widget, for the application layer (screenshots, drops, keys).
    QWidget* qwidget() const { return widget_; }
    // Where this object's children are placed: its widget, unless it keeps them in one of its own.
    virtual QWidget* childHost() const { return widget_; }

protected:
    // Shows a property that the program has set.
    virtual void propertyChanged(const std::string& name);
    // Records a change made by the user, without firing anything.
    void storeProperty(const char* name, const std::string& value) { properties_[name] = value; }
    long longProperty(const char* name, long fallback = 0) const;
    void placeWidget();
    // Takes the on-screen widget; widget_ becomes null if Qt deletes it first (with its parent).
    void adopt(QWidget* widget);

    QWidget* widget_ = nullptr;
    unsigned short defaultWidth_ = 80;
    unsigned short defaultHeight_ = 24;

private:
    WSCbase* parent_;
    std::string instanceName_;
    bool listed_;
    std::map<std::string, std::string> properties_;
    std::vector<std::unique_ptr<WSCprocedure>> procedures_;
};

// This widget as class T, or null (also for a null widget).
template <class T>
T* WSGFcast(WSCbase* widget)
{
    return widget ? static_cast<T*>(widget->cast(T::kClassName)) : nullptr;
}

// Every widget, by class and instance name.
class WSCobjectList {
public:
    WSCbase* getInstance(const char* className, const char* instanceName) const;
    void add(WSCbase* object) { objects_.push_back(object); }
    void remove(WSCbase* object);
    // Deletes every widget, newest first (a fresh start for tests).
    void destroyAll();
    const std::vector<WSCbase*>& all() const { return objects_; }

private:
    std::vector<WSCbase*> objects_;
};

WSCobjectList* WSGIappObjectList();

// Told after every execProcedure (widget, trigger), once its procedures have run. Each subscriber
// holds one observer: setting it again replaces that one, an empty function removes it.
void WSGFsetProcedureObserver(const std::string& subscriber, std::function<void(WSCbase*, int)> observer);

// Asked before every execProcedure (widget, trigger); any one answering false skips the procedures.
// One guard per subscriber, as for the observers.
void WSGFsetProcedureGuard(const std::string& subscriber, std::function<bool(WSCbase*, int)> guard);
