// Test fixture for the shared map: a map of a name of its own, created the
// way the agent creates it (or an existing map opened to look at it), with a
// view through which tests read and write records.
#pragma once
#include "app/base/handles.h"
#include "statusmap/statusmap.h"
#include <gtest/gtest.h>
#include <string.h>
#include <string>

class CTestMap {
public:
    explicit CTestMap(const std::string& name = UniqueName(), bool fCreate = true)
        : m_name(name),
          m_map(fCreate ? CreateMapFile(m_name.c_str()) : OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, m_name.c_str()))
    {
        if (m_map.IsValid())
            *m_view.Receive() = MapViewOfFile(m_map.Get(), FILE_MAP_ALL_ACCESS, 0, 0, MAP_FILE_SIZE);
    }
    CTestMap(const CTestMap&) = delete;
    CTestMap& operator=(const CTestMap&) = delete;

    static std::string UniqueName()
    {
        static int s_nSerial = 0;
        return "TestMap_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++s_nSerial);
    }

    bool IsOpen() const { return m_map.IsValid() && m_view.IsValid(); }
    HANDLE Handle() const { return m_map.Get(); }
    const char* Name() const { return m_name.c_str(); }
    BYTE* Record(int nIndex) const { return m_view.Get() + nIndex * MAP_RECORD_SIZE; }
    std::string Key(int nIndex) const { return std::string(reinterpret_cast<char*>(Record(nIndex))); }
    DWORD Slot(int nIndex, int nOffset) const
    {
        DWORD dw = 0;
        memcpy(&dw, Record(nIndex) + nOffset, sizeof(dw));
        return dw;
    }
    void SetSlot(int nIndex, int nOffset, DWORD dw) { memcpy(Record(nIndex) + nOffset, &dw, sizeof(dw)); }
    // Writes a record in use with the key and AppSel 3's window, as an agent leaves it.
    void PutRecord(int nIndex, const std::string& key, DWORD dwWindow)
    {
        memset(Record(nIndex), 0, MAP_RECORD_SIZE);
        memcpy(Record(nIndex), key.c_str(), key.size() + 1);
        SetSlot(nIndex, MAP_OFFSET_APPSEL3, dwWindow);
    }
    int Check(const char* pszKey, int nAppSel, DWORD dwValue, DWORD* pdwWindow)
    {
        return CheckMapPrinter(m_map.Get(), pszKey, nAppSel, dwValue, pdwWindow);
    }

private:
    std::string m_name;
    CKernelHandle m_map;  // closed after the view, which goes first
    CMapViewHandle m_view;
};

// The first record of a map of any size, seen through a view of cbView bytes
// (a map too small for the agent's own view): a key and AppSel 3's window.
class CFirstRecord {
public:
    CFirstRecord(HANDLE hMap, DWORD cbView) : m_view(MapViewOfFile(hMap, FILE_MAP_ALL_ACCESS, 0, 0, cbView)) {}
    bool IsOpen() const { return m_view.IsValid() != FALSE; }
    void Put(const std::string& key, DWORD dwWindow)
    {
        memcpy(m_view.Get(), key.c_str(), key.size() + 1);
        memcpy(m_view.Get() + MAP_OFFSET_APPSEL3, &dwWindow, sizeof(dwWindow));
    }
    std::string Key() const { return std::string(reinterpret_cast<const char*>(m_view.Get())); }
    DWORD Window() const
    {
        DWORD dw = 0;
        memcpy(&dw, m_view.Get() + MAP_OFFSET_APPSEL3, sizeof(dw));
        return dw;
    }

private:
    CMapViewHandle m_view;
};

// A hidden window that lives as long as the object, or until Destroy.
class CTestWindow {
public:
    CTestWindow() : m_hWnd(CreateWindowA("STATIC", "maptest", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL)) {}
    ~CTestWindow() { Destroy(); }
    CTestWindow(const CTestWindow&) = delete;
    CTestWindow& operator=(const CTestWindow&) = delete;
    DWORD Value() const { return (DWORD)(UINT_PTR)m_hWnd; }
    void Destroy()
    {
        if (m_hWnd != NULL)
            DestroyWindow(m_hWnd);
        m_hWnd = NULL;
    }

private:
    HWND m_hWnd;
};
