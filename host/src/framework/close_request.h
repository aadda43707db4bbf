#pragma once

namespace zev::framework {

// Handed to slots of AppWindow::close_requested; a slot connected directly may cancel the close.
class CloseRequest {
  public:
    void prevent() { prevented_ = true; }
    [[nodiscard]] bool prevented() const { return prevented_; }

  private:
    bool prevented_ = false;
};

} // namespace zev::framework
